#pragma once
// The questions and messages the view puts to the user: the dialogs of the editing commands,
// message boxes, the browser. The program uses the real dialogs; tests answer in their place.

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace lintaro {

struct ChosenFiles {
  QString folder;     // the folder that holds the files
  QStringList paths;  // full paths, in the dialog's order
};

class UserPrompts {
 public:
  virtual ~UserPrompts() = default;

  // The trimmed title of a new virtual folder, nothing when cancelled.
  virtual std::optional<QString> AskVirtualFolderTitle(QWidget* parent);
  // A folder chosen in the folder picker that starts at `start`, nothing when cancelled.
  virtual std::optional<QString> AskFolder(QWidget* parent, const QString& start);
  // Existing files chosen in the file dialog that starts at `start`, nothing when cancelled.
  virtual std::optional<ChosenFiles> AskFiles(QWidget* parent, const QString& start);
  // A message box with an OK button and a warning icon, captioned "Lintaro".
  virtual void ShowMessage(QWidget* parent, const QString& text);
  // Opens an address in the default browser; false when that failed.
  virtual bool OpenUrl(const QString& url);
};

}  // namespace lintaro
