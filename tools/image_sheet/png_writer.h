#pragma once
// Encodes straight RGBA pixels as an 8-bit RGBA PNG.

#include <cstdint>
#include <vector>

namespace lintaro::sheet {

std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgba, int width, int height);

}  // namespace lintaro::sheet
