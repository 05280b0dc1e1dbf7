#pragma once
// Encoding the tile with libjpeg-turbo. libvips's own JPEG writer leaves out the JFIF header
// with its density, which the tile carries.

#include <cstdint>
#include <vector>

#include "thumbnails/scaled_picture.h"

namespace lintaro {

// Baseline JPEG at quality 90, the library's defaults otherwise (JFIF 1.01 header, YCbCr
// with 2 x 2 chroma subsampling), with a density of 96 x 96 dots per inch. Empty when the
// picture cannot be encoded.
std::vector<uint8_t> EncodeJpeg(const RgbPicture& picture);

}  // namespace lintaro
