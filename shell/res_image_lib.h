#pragma once
// The image sheet from which the command bar and the share tree take their pictures: a
// 640 x 240 RGBA PNG compiled into the program (tools/image_sheet), decoded once at start.

#include <QImage>
#include <QPixmap>

namespace lintaro {

class ResImageLib {
 public:
  // Decodes the compiled-in sheet; false when it is not a valid 640 x 240 image.
  bool LoadImageSheet();
  // Decodes other PNG bytes as the sheet (tests use it for a sheet of known pixels).
  bool LoadImageSheet(const QByteArray& png);

  bool IsLoaded() const { return !sheet_.isNull(); }

  // The rectangle of the sheet as a new image with premultiplied alpha (BGRA in memory,
  // what Windows' 32-bit bitmaps hold), transparent black where the rectangle leaves the
  // sheet; a null image when no sheet is loaded.
  QImage CutImage(int x, int y, int width, int height) const;
  QPixmap CutPixmap(int x, int y, int width, int height) const;

 private:
  QImage sheet_;  // straight (not premultiplied) ARGB32
};

// The program's one sheet, loaded by the application at start-up.
ResImageLib& ImageLib();

}  // namespace lintaro
