#pragma once
// Which file names are images, and of which kind, judged by the extension alone. The listing
// pages use the same rule to decide which files get a tile.

#include <cstdint>
#include <string_view>

namespace lintaro {

// Format numbers of the image kinds; 0 means "not an image".
enum ImageKind : uint32_t {
  kImageNone = 0,
  kImageBmp = 1,
  kImageGif = 2,
  kImageJpeg = 3,
  kImagePng = 4,
  kImageIco = 5,
  kImageTiff = 6,
  kImageTga = 7,
  kImagePcx = 8,
  kImageWbmp = 9,
  kImageWmf = 10,
  kImageJp2 = 11,
  kImageJpc = 12,
  kImagePgx = 13,
  kImagePnm = 14,
  kImageRas = 15,
  kImageJbg = 16,
  kImageMng = 17,
};

// The extension is the text after the last '.' of the whole name (a name without '.' is
// compared whole), without regard to ASCII case.
uint32_t ImageKindFromName(std::string_view name);

}  // namespace lintaro
