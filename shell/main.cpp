// The desktop program: checks what it needs, builds the main window and runs it.

#include <QApplication>
#include <QMessageBox>

#include "shell/main_frame.h"
#include "shell/res_image_lib.h"
#include "shell/user_prompts.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Lintaro"));
  QApplication::setOrganizationName(QStringLiteral("BRANTHOLMEN"));

  if (!lintaro::ImageLib().LoadImageSheet()) {
    QMessageBox::warning(nullptr, QStringLiteral("Lintaro"),
                         QStringLiteral("Resource Image Lib failed."), QMessageBox::Ok);
    return 1;
  }
  lintaro::UserPrompts prompts;
  lintaro::CMainFrame frame(prompts);
  frame.show();
  return QApplication::exec();
}
