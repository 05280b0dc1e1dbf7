/*
 * Builds the About dialog in its constructor: an icon cut from the shared image library, a version
 * label, a flat button styled as a hyperlink that opens the web page in the desktop's browser, and
 * an OK button that accepts the dialog, all laid out in a grid of fixed size.
 */
#include "shell/about_dialog.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "shell/res_image_lib.h"

namespace lintaro {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About Lintaro"));
  auto* icon = new QLabel(this);
  icon->setPixmap(ImageLib().CutPixmap(16, 0, 45, 45));
  auto* version = new QLabel(QStringLiteral("Lintaro, Version 4.2"), this);
  auto* webLabel = new QLabel(QStringLiteral("Web Page:"), this);
  // The button's caption is the page address itself, and clicking it opens that same address.
  link_ = new QPushButton(QString::fromLatin1(kWebPageAddress), this);
  link_->setFlat(true);
  link_->setCursor(Qt::PointingHandCursor);
  link_->setStyleSheet(
      QStringLiteral("QPushButton { color: palette(link); text-decoration: underline;"
                     " border: none; text-align: left; padding: 0; }"));
  link_->setToolTip(QStringLiteral("Visit Lintaro web site"));
  // Keeps Enter from activating the link; the OK button below is made the default instead.
  link_->setAutoDefault(false);
  connect(link_, &QPushButton::clicked, this,
          [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kWebPageAddress))); });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* grid = new QGridLayout(this);
  grid->setHorizontalSpacing(16);
  // The icon spans all three rows of column 0, and the texts and buttons fill columns 1 and 2.
  grid->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
  grid->addWidget(version, 0, 1, 1, 2);
  grid->addWidget(webLabel, 1, 1);
  grid->addWidget(link_, 1, 2);
  grid->addWidget(buttons, 2, 1, 1, 2);
  // The dialog takes the size of its contents and cannot be resized.
  grid->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace lintaro
