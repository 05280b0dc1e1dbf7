/*
 * Holds the program's single image sheet, decoded from PNG bytes built into the program, and cuts
 * rectangles from it as premultiplied images or pixmaps. LoadImageSheet must succeed first. A
 * failed decode or a sheet of the wrong size leaves it null, and every cut is then empty. Each cut
 * copies pixels one by one, scaling colour by alpha through a 256 by 256 table built on first use.
 */
#include "shell/res_image_lib.h"

#include <array>
#include <cstdint>

#include "tools/image_sheet/image_sheet.h"

namespace lintaro {

namespace {

// A decoded sheet of any other size is rejected.
constexpr int kSheetWidth = 640;
constexpr int kSheetHeight = 240;

// Rounded c * a / 255 for every colour c and alpha a, built once.
const std::array<std::array<uint8_t, 256>, 256>& PremultiplyTable() {
  static const auto table = [] {
    std::array<std::array<uint8_t, 256>, 256> t{};
    for (int a = 0; a < 256; ++a) {
      // For example, c 200 and a 128 give (25600 + 127) / 255 = 100; alpha 255 keeps c, and alpha
      // 0 gives 0.
      for (int c = 0; c < 256; ++c) t[a][c] = static_cast<uint8_t>((c * a + 127) / 255);
    }
    return t;
  }();
  return table;
}

}  // namespace

ResImageLib& ImageLib() {
  static ResImageLib lib;
  return lib;
}

bool ResImageLib::LoadImageSheet() {
  // fromRawData wraps the built-in bytes without copying them.
  return LoadImageSheet(QByteArray::fromRawData(reinterpret_cast<const char*>(kImageSheetPng),
                                                static_cast<qsizetype>(kImageSheetPngSize)));
}

bool ResImageLib::LoadImageSheet(const QByteArray& png) {
  QImage decoded;
  if (!decoded.loadFromData(png, "PNG") || decoded.width() != kSheetWidth ||
      decoded.height() != kSheetHeight) {
    sheet_ = QImage();
    return false;
  }
  // ARGB32 keeps colour unpremultiplied, so each scan line reads as the QRgb values that CutImage
  // scales.
  sheet_ = decoded.convertToFormat(QImage::Format_ARGB32);
  return true;
}

QImage ResImageLib::CutImage(int x, int y, int width, int height) const {
  if (sheet_.isNull()) return {};
  QImage cut(width, height, QImage::Format_ARGB32_Premultiplied);
  // Parts of the cut outside the sheet keep this transparent fill.
  cut.fill(0);  // black, fully transparent
  const auto& table = PremultiplyTable();
  for (int row = 0; row < height; ++row) {
    const int sy = y + row;
    // A cut at y 230 with height 16 copies sheet rows 230 to 239; its last 6 rows stay
    // transparent.
    if (sy < 0 || sy >= sheet_.height()) continue;
    const auto* source = reinterpret_cast<const QRgb*>(sheet_.constScanLine(sy));
    auto* target = reinterpret_cast<QRgb*>(cut.scanLine(row));
    for (int col = 0; col < width; ++col) {
      const int sx = x + col;
      if (sx < 0 || sx >= sheet_.width()) continue;
      const QRgb p = source[sx];
      // The row for this pixel's alpha maps each colour channel to its premultiplied value.
      const auto& scale = table[static_cast<size_t>(qAlpha(p))];
      target[col] =
          qRgba(scale[static_cast<size_t>(qRed(p))], scale[static_cast<size_t>(qGreen(p))],
                scale[static_cast<size_t>(qBlue(p))], qAlpha(p));
    }
  }
  return cut;
}

QPixmap ResImageLib::CutPixmap(int x, int y, int width, int height) const {
  return QPixmap::fromImage(CutImage(x, y, width, height));
}

}  // namespace lintaro
