// The share editing commands of the view: Add Virtual Folder, Add Folder, Add Files, Delete
// and Allow Upload. Only a virtual folder receives new children; real folders are listed
// live by the server.

#include <QAction>

#include "catalogue/settings.h"
#include "platform/user_paths.h"
#include "shell/lintaro_view.h"
#include "shell/share_rules.h"
#include "shell/user_prompts.h"

namespace lintaro {

namespace {

// Where a picker starts: the remembered folder, or the Pictures folder when none is.
QString StartFolder(const SettingsStore& settings, std::string_view value) {
  std::string folder = settings.ReadString(kSettingsSection, value);
  if (folder.empty()) folder = PicturesFolder();
  return QString::fromStdString(folder);
}

}  // namespace

bool CLintaroView::SelectionIsVirtualFolder() const {
  const ShareNode* node = Selection();
  return node && node->item().isVirtual != 0;
}

void CLintaroView::AddDiskShare(ShareNode* parent, const std::string& path,
                                const std::string& title) {
  auto item = std::make_unique<LintaroItem>();
  item->isVirtual = 0;
  item->path = path;
  item->title = title;
  InsertShareItem(std::move(item), 0, parent);
}

void CLintaroView::OnAddVirtualFolder() {
  if (!SelectionIsVirtualFolder()) return;
  ShareNode* parent = Selection();
  const std::optional<QString> title = prompts_.AskVirtualFolderTitle(window());
  if (!title) return;
  auto item = std::make_unique<LintaroItem>();
  item->title = title->trimmed().toStdString();
  InsertShareItem(std::move(item), 0, parent);
  parent->setExpanded(true);
  SaveShareTree();
}

void CLintaroView::OnAddFolder() {
  if (!SelectionIsVirtualFolder()) return;
  ShareNode* parent = Selection();
  const std::optional<QString> chosen =
      prompts_.AskFolder(window(), StartFolder(settings_, kLastFolderValue));
  if (!chosen || chosen->isEmpty()) return;
  const std::string path = chosen->toStdString();
  settings_.WriteString(kSettingsSection, kLastFolderValue, path);
  AddDiskShare(parent, path, TitleFromPath(path));
  SaveShareTree();
  parent->setExpanded(true);
}

void CLintaroView::OnAddFiles() {
  if (!SelectionIsVirtualFolder()) return;
  ShareNode* parent = Selection();
  const std::optional<ChosenFiles> chosen =
      prompts_.AskFiles(window(), StartFolder(settings_, kAddFilesDirValue));
  if (!chosen || chosen->paths.isEmpty()) return;
  std::string folder;
  if (chosen->paths.size() == 1) {
    const std::string path = chosen->paths.front().toStdString();
    AddDiskShare(parent, path, TitleFromPath(path));
    folder = FolderOfPath(path);
  } else {
    folder = chosen->folder.toStdString();
    for (const QString& chosenPath : chosen->paths) {
      const std::string name = TitleFromPath(chosenPath.toStdString());
      AddDiskShare(parent, JoinFolderAndName(folder, name), name);
    }
  }
  settings_.WriteString(kSettingsSection, kAddFilesDirValue, folder);
  parent->setExpanded(true);
  SaveShareTree();
}

void CLintaroView::OnDelete() {
  ShareNode* node = Selection();
  if (!node || node == topLevelItem(0)) return;
  // Deleting the node deletes its subtree, and each node its item.
  delete node;
  SaveShareTree();
}

void CLintaroView::OnAllowUpload() {
  ShareNode* node = Selection();
  if (!node || !IsRealFolder(node->item())) return;
  // The refresh that follows every command writes the flag.
  node->item().allowUpload = node->item().allowUpload ? 0 : 1;
}

}  // namespace lintaro
