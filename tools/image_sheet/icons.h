#pragma once
// The pictures of the image sheet. Each is drawn into a square box of the canvas, in unit
// coordinates scaled to the box, so one drawing serves the 16- and 32-pixel sizes.

#include "tools/image_sheet/canvas.h"

namespace lintaro::sheet {

struct Box {
  int x;
  int y;
  int size;
};

void DrawQuestionMark(Canvas& c, Box b);
void DrawAppButton(Canvas& c, Box b);
void DrawVirtualFolder(Canvas& c, Box b);
void DrawFolder(Canvas& c, Box b);
void DrawFile(Canvas& c, Box b);
void DrawMissingPath(Canvas& c, Box b);
void DrawExit(Canvas& c, Box b);
void DrawPort(Canvas& c, Box b);
void DrawPadlock(Canvas& c, Box b);
void DrawAddVirtualFolder(Canvas& c, Box b);
void DrawAddFolder(Canvas& c, Box b);
void DrawAddFiles(Canvas& c, Box b);
void DrawDelete(Canvas& c, Box b);
void DrawStart(Canvas& c, Box b);
void DrawUrl(Canvas& c, Box b);

}  // namespace lintaro::sheet
