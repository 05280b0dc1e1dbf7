#pragma once
// Reads a JPEG file back with libjpeg: how it is coded and what its pixels are.

#include <cstdint>
#include <optional>
#include <vector>

namespace lintaro::testing {

struct JpegProbe {
  uint32_t width = 0;
  uint32_t height = 0;
  int components = 0;
  int lumaSampling[2] = {0, 0};   // horizontal, vertical factor of Y
  int chromaSampling[2][2] = {};  // Cb, Cr factors
  bool progressive = false;
  bool arithmetic = false;
  bool baselineMarker = false;  // a start-of-frame marker SOF0
  bool jfif = false;
  int densityUnit = 0;
  int xDensity = 0;
  int yDensity = 0;
  std::vector<uint8_t> rgb;  // decoded, width * height * 3

  uint8_t Channel(uint32_t x, uint32_t y, int channel) const {
    return rgb[(size_t{y} * width + x) * 3 + static_cast<size_t>(channel)];
  }
  // The Rec. 601 luma the encoder stored, recomputed from the decoded colours.
  int Luma(uint32_t x, uint32_t y) const;
};

// Nothing when libjpeg cannot read the bytes.
std::optional<JpegProbe> ProbeJpeg(const std::vector<uint8_t>& bytes);

}  // namespace lintaro::testing
