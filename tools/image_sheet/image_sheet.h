#pragma once
// The PNG bytes of the 640 x 240 image sheet, drawn at build time (tools/image_sheet).

#include <cstddef>

namespace lintaro {

extern const unsigned char kImageSheetPng[];
extern const std::size_t kImageSheetPngSize;

}  // namespace lintaro
