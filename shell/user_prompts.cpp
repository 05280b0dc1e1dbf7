/*
 * Real implementations of the user prompts, each a blocking modal Qt dialog or a desktop call.
 * Cancelling a picker gives an empty optional, so callers get either a chosen value or nothing.
 */
#include "shell/user_prompts.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include "shell/virtual_folder_dialog.h"

namespace lintaro {

std::optional<QString> UserPrompts::AskVirtualFolderTitle(QWidget* parent) {
  DlgVirtualFolder dialog(parent);
  // Both Cancel and closing the window count as not accepted. The title is read only after
  // acceptance, when the dialog has already trimmed it and refused blanks.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.title();
}

std::optional<QString> UserPrompts::AskFolder(QWidget* parent, const QString& start) {
  const QString folder = QFileDialog::getExistingDirectory(
      parent, QString(), QFileInfo(start).isDir() ? start : QString(), QFileDialog::ShowDirsOnly);
  // The picker reports cancelling as an empty result.
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

std::optional<ChosenFiles> UserPrompts::AskFiles(QWidget* parent, const QString& start) {
  QFileDialog dialog(parent, QString(), start, QStringLiteral("All Files (*)"));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  // An accepted dialog with no selection counts as cancelled, so a returned ChosenFiles always
  // holds at least one path.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  ChosenFiles chosen;
  chosen.paths = dialog.selectedFiles();
  // The folder is the directory the dialog last showed, as an absolute path.
  chosen.folder = dialog.directory().absolutePath();
  return chosen;
}

void UserPrompts::ShowMessage(QWidget* parent, const QString& text) {
  QMessageBox::warning(parent, QStringLiteral("Lintaro"), text, QMessageBox::Ok);
}

bool UserPrompts::OpenUrl(const QString& url) {
  return QDesktopServices::openUrl(QUrl(url));
}

}  // namespace lintaro
