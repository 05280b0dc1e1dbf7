#pragma once
// Decoding an image file straight to the size at which it fills the tile.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lintaro {

// 8-bit RGB pixels, rows top to bottom without padding: width * height * 3 bytes.
struct RgbPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
};

struct ScaleResult {
  std::optional<RgbPicture> picture;
  std::string error;  // why there is no picture; empty otherwise
};

// Reads the file with libvips, whichever format its content is, shrinking while it decodes
// where the format allows, so that a huge picture is never held whole in memory. The result
// has the size FitToTile gives for the picture's stored width and height (no turning by its
// orientation tag); transparency is dropped, not blended, and grey or 16-bit pictures become
// 8-bit RGB. Safe to call from several threads at once.
ScaleResult ScaleWithImageKit(const std::string& path);

}  // namespace lintaro
