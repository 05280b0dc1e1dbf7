#pragma once
// The About box: program icon, name and version, and a link to the web page.

#include <QDialog>

class QPushButton;

namespace lintaro {

// The web page behind the About box's link button.
inline constexpr const char* kWebPageAddress = "https://www.brantholmen.example/lintaro/";

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  QPushButton* linkButton() const { return link_; }

 private:
  QPushButton* link_;
};

}  // namespace lintaro
