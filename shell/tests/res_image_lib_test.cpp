#include "shell/res_image_lib.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

namespace lintaro {
namespace {

// A 640 x 240 sheet whose first pixels are known: opaque, transparent and half-covered.
QByteArray SheetWithKnownPixels() {
  QImage sheet(640, 240, QImage::Format_ARGB32);
  sheet.fill(qRgba(0, 0, 0, 0));
  sheet.setPixel(0, 0, qRgba(200, 100, 50, 255));
  sheet.setPixel(1, 0, qRgba(200, 100, 50, 0));
  sheet.setPixel(2, 0, qRgba(255, 101, 3, 128));
  sheet.setPixel(639, 239, qRgba(10, 20, 30, 255));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  sheet.save(&buffer, "PNG");
  return png;
}

TEST(CutImage, PremultipliesColoursByAlpha) {
  ResImageLib lib;
  ASSERT_TRUE(lib.LoadImageSheet(SheetWithKnownPixels()));
  const QImage cut = lib.CutImage(0, 0, 3, 1);
  ASSERT_EQ(cut.format(), QImage::Format_ARGB32_Premultiplied);
  const auto* px = reinterpret_cast<const QRgb*>(cut.constScanLine(0));
  EXPECT_EQ(px[0], qRgba(200, 100, 50, 255));  // opaque: unchanged
  EXPECT_EQ(px[1], qRgba(0, 0, 0, 0));         // transparent: black
  // Rounded c * a / 255: 255*128/255 = 128, 101*128/255 = 50.7 -> 51, 3*128/255 = 1.5 -> 2.
  EXPECT_EQ(px[2], qRgba(128, 51, 2, 128));
}

TEST(CutImage, LeavesTransparentBlackOutsideTheSheet) {
  ResImageLib lib;
  ASSERT_TRUE(lib.LoadImageSheet(SheetWithKnownPixels()));
  const QImage cut = lib.CutImage(638, 238, 4, 4);
  EXPECT_EQ(cut.size(), QSize(4, 4));
  EXPECT_EQ(cut.pixel(1, 1), qRgba(10, 20, 30, 255));
  EXPECT_EQ(cut.pixel(3, 3), qRgba(0, 0, 0, 0));
}

TEST(CutImage, GivesNothingWithoutASheet) {
  ResImageLib lib;
  EXPECT_TRUE(lib.CutImage(0, 0, 16, 16).isNull());
  EXPECT_FALSE(lib.LoadImageSheet(QByteArray("not a png")));
  EXPECT_TRUE(lib.CutImage(0, 0, 16, 16).isNull());
}

// Whether a rectangle of the sheet has anything drawn in it.
bool HasPicture(const ResImageLib& lib, int x, int y, int w, int h) {
  const QImage cut = lib.CutImage(x, y, w, h);
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      if (qAlpha(cut.pixel(col, row)) != 0) return true;
    }
  }
  return false;
}

TEST(CompiledSheet, HoldsEveryPictureAtItsRectangle) {
  ResImageLib lib;
  ASSERT_TRUE(lib.LoadImageSheet());
  const struct {
    int x, y, w, h;
    bool drawn;
  } cases[] = {
      {0, 0, 16, 16, true},      // question mark
      {16, 0, 45, 45, true},     // application button
      {64, 0, 16, 16, true},     // virtual folder
      {80, 0, 16, 16, true},     // folder
      {96, 0, 16, 16, true},     // file
      {112, 0, 16, 16, true},    // missing path
      {128, 0, 96, 16, false},   // six blank tree images
      {0, 48, 16, 16, true},     // Exit
      {0, 64, 320, 32, false},   // File category's large strip: none drawn
      {80, 96, 16, 16, true},    // delete, the last small Home image
      {96, 96, 544, 16, false},  // nothing after it
      {0, 112, 32, 32, true},    // start
      {32, 112, 32, 32, true},   // URL
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HasPicture(lib, c.x, c.y, c.w, c.h), c.drawn) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace lintaro
