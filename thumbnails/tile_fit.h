#pragma once
// The size at which a picture fills the 80 x 80 tile with its proportions kept.

#include <cstdint>
#include <optional>

namespace lintaro {

inline constexpr uint32_t kTileSide = 80;

struct PictureSize {
  uint32_t width = 0;
  uint32_t height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// The longer side becomes 80 and the other is rounded half up; a square fills the tile and a
// small picture is enlarged. nullopt when a side of the picture, or of the result, is 0 (a
// picture more than 160 times wider than high has no size at which it shows).
std::optional<PictureSize> FitToTile(uint32_t width, uint32_t height);

}  // namespace lintaro
