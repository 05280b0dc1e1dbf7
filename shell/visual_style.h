#pragma once
// The visual styles 210 to 218 as Qt styles and palettes. The numbers are the ones the
// "ApplicationLook" setting stores; the looks are this desktop's renderings of them.

#include <QString>

namespace lintaro {

// Installs the style and palette of `look` on the whole application. A number outside 210
// to 218 installs the Office 2007 style with the palette it had.
void ApplyLook(int look);

// The Style menu's text of a look (215 to 218), empty for the others.
QString LookMenuText(int look);

}  // namespace lintaro
