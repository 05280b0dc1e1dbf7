#pragma once
// The 80 x 80 JPEG tile of an image file, made afresh in memory for every request.

#include <cstdint>
#include <string>
#include <vector>

namespace lintaro {

// The JPEG file of the tile: the picture scaled to fit and placed opaquely on white, the odd
// leftover pixel to the right or bottom. A picture that cannot be read gives a plain white
// tile. Empty only when the tile cannot be encoded.
std::vector<uint8_t> MakeThumbnail(const std::string& path);

}  // namespace lintaro
