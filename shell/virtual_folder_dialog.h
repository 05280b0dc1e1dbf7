#pragma once
// The Virtual Folder dialog of Add Virtual Folder: one title of up to 80 characters, OK
// only while the title holds more than white space.

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace lintaro {

class DlgVirtualFolder : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxTitleLength = 80;

  explicit DlgVirtualFolder(QWidget* parent = nullptr);

  // The title, trimmed at both ends, once the dialog was accepted.
  QString title() const { return title_; }

  QLineEdit* edit() const { return edit_; }
  QPushButton* okButton() const { return ok_; }

  void accept() override;

 private:
  void UpdateOkButton();

  QLineEdit* edit_;
  QPushButton* ok_;
  QString title_;
};

}  // namespace lintaro
