/*
 * Maps a file name to an image kind by its extension: the text after the last dot, or the whole
 * name when there is none, is compared without regard to ASCII case against each table row in
 * turn, and the first match gives the kind.
 */
#include "thumbnails/image_kind.h"

#include <array>

#include "platform/text.h"

namespace lintaro {
namespace {

struct KindRow {
  std::string_view extension;
  uint32_t kind;
};

constexpr std::array<KindRow, 25> kKindTable{{
    {"bmp", kImageBmp},   {"jpg", kImageJpeg}, {"jpeg", kImageJpeg}, {"gif", kImageGif},
    {"png", kImagePng},   {"mng", kImageMng},  {"jng", kImageMng},   {"ico", kImageIco},
    {"tiff", kImageTiff}, {"tif", kImageTiff}, {"tga", kImageTga},   {"pcx", kImagePcx},
    {"wbmp", kImageWbmp}, {"wmf", kImageWmf},  {"emf", kImageWmf},   {"jbg", kImageJbg},
    {"jp2", kImageJp2},   {"j2k", kImageJp2},  {"jpc", kImageJpc},   {"j2c", kImageJpc},
    {"pgx", kImagePgx},   {"ras", kImageRas},  {"pnm", kImagePnm},   {"pgm", kImagePnm},
    {"ppm", kImagePnm},
}};

}  // namespace

uint32_t ImageKindFromName(std::string_view name) {
  const size_t dot = name.rfind('.');
  // For "archive.tar.gz" this is "gz", which matches no row; for "photo." it is empty, which no
  // row equals either.
  const std::string_view extension = dot == std::string_view::npos ? name : name.substr(dot + 1);
  for (const KindRow& row : kKindTable) {
    if (EqualsIgnoringAsciiCase(extension, row.extension)) return row.kind;
  }
  return kImageNone;
}

}  // namespace lintaro
