/*
 * Turns a look number into an application-wide Qt style and palette. ApplyLook picks the widget
 * style, then passes five base colours of the look to MakePalette, which derives every other
 * palette role from them. LookMenuText gives a menu caption only to the four Office 2007 looks.
 */
#include "shell/visual_style.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "shell/command_ids.h"

namespace lintaro {

namespace {

// The five colours that define a look, in the order the brace lists in ApplyLook give them.
struct LookColours {
  QColor window;
  QColor base;
  QColor text;
  QColor button;
  QColor highlight;
};

QPalette MakePalette(const LookColours& c) {
  QPalette p;
  // Light bases get a slightly darker alternate row colour and dark bases a lighter one. White has
  // lightness 255 > 128, so darker(104) divides its value by 1.04, giving about 245.
  const QColor alternate = c.base.lightness() > 128 ? c.base.darker(104) : c.base.lighter(115);
  // Disabled text lies between the text and the window colour, so it fades on every look
  // (lighter() leaves black black).
  const QColor disabledText = QColor::fromRgbF((c.text.redF() + c.window.redF() * 1.4f) / 2.4f,
                                               (c.text.greenF() + c.window.greenF() * 1.4f) / 2.4f,
                                               (c.text.blueF() + c.window.blueF() * 1.4f) / 2.4f);
  p.setColor(QPalette::Window, c.window);
  // The bevels of frames and separators are drawn from these.
  p.setColor(QPalette::Light, c.window.lighter(135));
  p.setColor(QPalette::Midlight, c.window.lighter(115));
  p.setColor(QPalette::Mid, c.window.darker(130));
  p.setColor(QPalette::Dark, c.window.darker(160));
  p.setColor(QPalette::Shadow, c.window.darker(250));
  p.setColor(QPalette::WindowText, c.text);
  p.setColor(QPalette::Base, c.base);
  p.setColor(QPalette::AlternateBase, alternate);
  p.setColor(QPalette::Text, c.text);
  p.setColor(QPalette::Button, c.button);
  p.setColor(QPalette::ButtonText, c.text);
  p.setColor(QPalette::ToolTipBase, c.base);
  p.setColor(QPalette::ToolTipText, c.text);
  // Placeholder text shares the disabled colour. On the #d4d0c8 window with black text, red is (0
  // + 0.831 × 1.4) / 2.4 ≈ 0.485, about 124 of 255.
  p.setColor(QPalette::PlaceholderText, disabledText);
  p.setColor(QPalette::Highlight, c.highlight);
  p.setColor(QPalette::HighlightedText, Qt::white);
  // A factor of 100 leaves the colour unchanged, so links use the highlight itself on light bases
  // and a 1.6 times lighter one on dark bases.
  p.setColor(QPalette::Link, c.highlight.lighter(c.base.lightness() > 128 ? 100 : 160));
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, disabledText);
  }
  // setColor without a group sets every group, so only the Disabled group is overridden here.
  // Active and Inactive keep the colours set above.
  p.setColor(QPalette::Disabled, QPalette::Highlight, c.highlight.darker(140));
  return p;
}

}  // namespace

void ApplyLook(int look) {
  // Only the Windows 2000 look uses the Windows style, and every other number, unknown ones
  // included, uses Fusion.
  const char* styleName = look == kLookWindows2000 ? "Windows" : "Fusion";
  // When the factory cannot create the style, the current style stays and the palette below is
  // still applied.
  if (QStyle* style = QStyleFactory::create(QString::fromLatin1(styleName))) {
    QApplication::setStyle(style);
  }
  // The palette is set after the style, so the look's colours are the last ones installed.
  switch (look) {
    case kLookWindows2000:
      QApplication::setPalette(
          MakePalette({"#d4d0c8", "#ffffff", "#000000", "#d4d0c8", "#0a246a"}));
      break;
    case kLookOfficeXp:
      QApplication::setPalette(
          MakePalette({"#f7f6f3", "#ffffff", "#000000", "#eeede5", "#316ac5"}));
      break;
    case kLookWindowsXp:
      QApplication::setPalette(
          MakePalette({"#ece9d8", "#ffffff", "#000000", "#ece9d8", "#316ac5"}));
      break;
    case kLookOffice2003:
      QApplication::setPalette(
          MakePalette({"#c3daf9", "#ffffff", "#000000", "#dde9fb", "#3169c6"}));
      break;
    case kLookVs2005:
      QApplication::setPalette(
          MakePalette({"#f0efe7", "#ffffff", "#000000", "#e6e4d8", "#316ac5"}));
      break;
    case kLookOffice2007Blue:
      QApplication::setPalette(
          MakePalette({"#dbe7f5", "#ffffff", "#15428b", "#e4eefa", "#3d7bd0"}));
      break;
    case kLookOffice2007Black:
      QApplication::setPalette(
          MakePalette({"#2b2d31", "#1e1f22", "#e8e8e8", "#3a3c41", "#2f6fd6"}));
      break;
    case kLookOffice2007Silver:
      QApplication::setPalette(
          MakePalette({"#e6e9ee", "#ffffff", "#2b2b2b", "#eff1f4", "#6d7e96"}));
      break;
    case kLookOffice2007Aqua:
      QApplication::setPalette(
          MakePalette({"#d5ecf3", "#ffffff", "#0f3f52", "#e3f4f9", "#1f8fb5"}));
      break;
    default:
      break;  // an unknown number keeps the palette it had
  }
}

QString LookMenuText(int look) {
  switch (look) {
    case kLookOffice2007Blue:
      return QStringLiteral("Office 2007 (&Blue Style)");
    case kLookOffice2007Black:
      // The mnemonic is on l because B already marks the Blue entry.
      return QStringLiteral("Office 2007 (B&lack Style)");
    case kLookOffice2007Silver:
      return QStringLiteral("Office 2007 (&Silver Style)");
    case kLookOffice2007Aqua:
      return QStringLiteral("Office 2007 (&Aqua Style)");
    default:
      return {};
  }
}

}  // namespace lintaro
