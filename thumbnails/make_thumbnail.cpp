/*
 * Makes the tile as a white kTileSide square. The picture from ScaleWithImageKit is copied onto
 * it, centred, when scaling succeeded, and the tile is then encoded with EncodeJpeg. A failed
 * scale leaves the tile white.
 */
#include "thumbnails/make_thumbnail.h"

#include <algorithm>
#include <cstring>

#include "thumbnails/jpeg_encoder.h"
#include "thumbnails/scaled_picture.h"
#include "thumbnails/tile_fit.h"

namespace lintaro {
namespace {

constexpr uint8_t kWhite = 255;

RgbPicture WhiteTile() {
  RgbPicture tile;
  tile.width = kTileSide;
  tile.height = kTileSide;
  tile.pixels.assign(size_t{kTileSide} * kTileSide * 3, kWhite);
  return tile;
}

// Truncating division puts the odd leftover pixel to the right or the bottom.
void CopyCentred(const RgbPicture& picture, RgbPicture& tile) {
  const uint32_t width = std::min(picture.width, kTileSide);
  const uint32_t height = std::min(picture.height, kTileSide);
  // For a width of 59 on an 80 side, left is 21 / 2 = 10, which leaves 11 columns on the right.
  const uint32_t left = (kTileSide - width) / 2;
  const uint32_t top = (kTileSide - height) / 2;
  for (uint32_t row = 0; row < height; ++row) {
    // Source rows step by the picture's full width, so clamping only shortens each copied row.
    const uint8_t* from = picture.pixels.data() + size_t{row} * picture.width * 3;
    uint8_t* to = tile.pixels.data() + (size_t{top + row} * kTileSide + left) * 3;
    std::memcpy(to, from, size_t{width} * 3);
  }
}

}  // namespace

std::vector<uint8_t> MakeThumbnail(const std::string& path) {
  RgbPicture tile = WhiteTile();
  const ScaleResult scaled = ScaleWithImageKit(path);
  if (scaled.picture) CopyCentred(*scaled.picture, tile);
  return EncodeJpeg(tile);
}

}  // namespace lintaro
