/*
 * Works out the size at which a picture fits the tile. The longer side is scaled to kTileSide and
 * the shorter one is rounded half up. A zero side, on input or after rounding, gives nullopt.
 */
#include "thumbnails/tile_fit.h"

namespace lintaro {
namespace {

// Half up by truncation: the values are never negative.
uint32_t RoundHalfUp(double value) {
  // Example: 49.5 + 0.5 = 50.0, which truncates to 50, while 53.33 + 0.5 = 53.83 truncates to 53.
  return static_cast<uint32_t>(value + 0.5);
}

}  // namespace

std::optional<PictureSize> FitToTile(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return std::nullopt;
  const double ratio = static_cast<double>(width) / static_cast<double>(height);
  // A square has ratio 1.0 and takes the second branch: 1.0 × 80 gives 80 x 80. For 1024 x 768 the
  // ratio is 1.333 and the height is 80 / 1.333 = 60.
  const PictureSize fitted = ratio > 1.0 ? PictureSize{kTileSide, RoundHalfUp(kTileSide / ratio)}
                                         : PictureSize{RoundHalfUp(ratio * kTileSide), kTileSide};
  if (fitted.width == 0 || fitted.height == 0) return std::nullopt;
  return fitted;
}

}  // namespace lintaro
