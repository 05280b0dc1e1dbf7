// Shows the main window with a few shares and the server running, and saves a picture of it.
// scripts/screenshot.sh runs it under Xvfb with its own home folder, so nothing of the
// user's own shares or settings is touched.
//
// usage: lintaro_screenshot <out.png> <folder for the sample shares>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QTreeWidgetItem>
#include <cstdio>

#include "catalogue/data_file.h"
#include "platform/unique_fd.h"
#include "shell/command_ids.h"
#include "shell/lintaro_view.h"
#include "shell/main_frame.h"
#include "shell/main_ribbon_bar.h"
#include "shell/res_image_lib.h"
#include "shell/user_prompts.h"

namespace {

using namespace lintaro;

// The first port from 8080 on that nobody listens on, so the picture shows a familiar one.
uint16_t FreePortFrom(uint16_t first) {
  for (uint16_t port = first; port < first + 100; ++port) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return port;
  }
  return 0;
}

void WritePicture(const QString& path, QColor from, QColor to) {
  QImage image(320, 240, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, 320, 240);
  gradient.setColorAt(0, from);
  gradient.setColorAt(1, to);
  painter.fillRect(image.rect(), gradient);
  painter.end();
  image.save(path, "JPG");
}

std::unique_ptr<LintaroItem2> Share(const std::string& title, const QString& path,
                                    int32_t allowUpload = 0) {
  auto item = std::make_unique<LintaroItem2>();
  item->title = title;
  item->isVirtual = path.isEmpty() ? 1 : 0;
  item->path = path.toStdString();
  item->allowUpload = allowUpload;
  return item;
}

// Sample shares on disk and the tree that shares them.
bool WriteSampleShares(const QString& folder) {
  QDir dir(folder);
  if (!dir.mkpath("Photos 2026") || !dir.mkpath("Documents")) return false;
  WritePicture(folder + "/Photos 2026/beach.jpg", QColor(40, 120, 220), QColor(250, 220, 150));
  WritePicture(folder + "/Photos 2026/forest.jpg", QColor(20, 90, 40), QColor(160, 220, 120));
  WritePicture(folder + "/Sunset.jpg", QColor(250, 120, 40), QColor(90, 20, 80));
  QFile notes(folder + "/Notes.txt");
  if (!notes.open(QIODevice::WriteOnly)) return false;
  notes.write("Shared with Lintaro.\n");
  notes.close();

  auto root = DefaultShareTree();
  LintaroItem2* holidays = root->AddChild(Share("Holidays", {}));
  holidays->AddChild(Share("Photos 2026", folder + "/Photos 2026", 1));
  holidays->AddChild(Share("Sunset.jpg", folder + "/Sunset.jpg"));
  root->AddChild(Share("Documents", folder + "/Documents"));
  root->AddChild(Share("Notes.txt", folder + "/Notes.txt"));
  root->AddChild(Share("Music", {}));
  return WriteShareDataFile(*root);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: lintaro_screenshot <out.png> <folder for the sample shares>\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  if (!ImageLib().LoadImageSheet() || !WriteSampleShares(QString::fromLocal8Bit(argv[2]))) {
    std::fprintf(stderr, "lintaro_screenshot: cannot prepare the sample shares\n");
    return 1;
  }

  UserPrompts prompts;
  CMainFrame frame(prompts);
  frame.resize(820, 500);
  frame.show();
  CLintaroView* view = frame.view();
  frame.ribbon()->portEdit()->setText(QString::number(FreePortFrom(8080)));
  view->RefreshCommandStates();  // Start is enabled once a valid port is in the edit
  view->Action(kCmdStartStop)->trigger();
  if (!view->IsServerRunning()) {
    std::fprintf(stderr, "lintaro_screenshot: the server did not start\n");
    return 1;
  }
  const auto found =
      view->findItems(QStringLiteral("Sunset.jpg"), Qt::MatchExactly | Qt::MatchRecursive);
  if (!found.isEmpty()) view->setCurrentItem(found.front());
  view->RefreshCommandStates();

  int status = 1;
  QTimer::singleShot(1500, &frame, [&] {
    status = frame.grab().save(out, "PNG") ? 0 : 1;
    frame.view()->server().RequestStop();
    QApplication::quit();
  });
  QApplication::exec();
  return status;
}
