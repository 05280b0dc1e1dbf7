#pragma once
// Answers the view's dialogs in place of the user and records what it was shown.

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

#include "shell/user_prompts.h"

namespace lintaro {

class TestPrompts : public UserPrompts {
 public:
  std::optional<QString> AskVirtualFolderTitle(QWidget*) override { return Next(titles); }
  std::optional<QString> AskFolder(QWidget*, const QString& start) override {
    startFolders.push_back(start);
    return Next(folders);
  }
  std::optional<ChosenFiles> AskFiles(QWidget*, const QString& start) override {
    startFolders.push_back(start);
    return Next(files);
  }
  void ShowMessage(QWidget*, const QString& text) override { messages.push_back(text); }
  bool OpenUrl(const QString& url) override {
    opened.push_back(url);
    return true;
  }

  // Queued answers; an empty queue answers as a cancel.
  std::deque<std::optional<QString>> titles;
  std::deque<std::optional<QString>> folders;
  std::deque<std::optional<ChosenFiles>> files;
  // What the view did.
  QStringList startFolders;
  QStringList messages;
  QStringList opened;

 private:
  template <typename T>
  static std::optional<T> Next(std::deque<std::optional<T>>& queue) {
    if (queue.empty()) return std::nullopt;
    std::optional<T> answer;
    answer.swap(queue.front());
    queue.pop_front();
    return answer;
  }
};

}  // namespace lintaro
