#pragma once
// The share tree view: the client area of the main window and the desktop program's only
// holder of the share tree. Each node owns one share item; the whole tree is written to the
// data file after every change. The view also handles the commands of the command bar and of
// its context menu, and owns the web server of the program.

#include <QString>
#include <QTreeWidget>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalogue/share_item.h"
#include "platform/settings_store.h"
#include "portmap/gateway_port_mapping.h"
#include "server/server.h"

class QAction;
class QMenu;

namespace lintaro {

class MainRibbonBar;
class UserPrompts;

// A node of the tree, owning its share item.
class ShareNode : public QTreeWidgetItem {
 public:
  explicit ShareNode(std::unique_ptr<LintaroItem> item);
  LintaroItem& item() const { return *item_; }

 private:
  std::unique_ptr<LintaroItem> item_;
};

class CLintaroView : public QTreeWidget {
  Q_OBJECT
 public:
  // Image indexes of the sheet's tree strip; shell icons follow from kFirstShellIcon on.
  enum Image { kImageVirtualFolder = 0, kImageFolder = 1, kImageFile = 2, kImageMissing = 3 };
  static constexpr int kFirstShellIcon = 10;

  explicit CLintaroView(UserPrompts& prompts, QWidget* parent = nullptr);
  ~CLintaroView() override;

  // The command bar whose Port and Password edits the view reads and serves.
  void AttachRibbon(MainRibbonBar* ribbon);
  // The action of a command the view handles (context menu and command bar share them).
  QAction* Action(int command) const;

  // Clears the tree and fills it from the data file; a missing or empty file gives the root
  // "Home". Damage part-way keeps what was read before it.
  void LoadShareTree();
  // Writes the whole tree to the data file atomically; a failure is silent and the next save
  // writes the tree again.
  void SaveShareTree();
  ShareNode* InsertShareItem(std::unique_ptr<LintaroItem> item, int childCount,
                             QTreeWidgetItem* parent);
  // Image index of the shell's icon for a path, cached by lower-cased extension; -1 for none.
  int ShellIconIndex(const std::string& path);
  int ImageCount() const { return static_cast<int>(images_.size()); }
  int ImageOf(QTreeWidgetItem* node) const;

  bool IsServerRunning() const { return server_.IsRunning(); }
  // The number in the Port edit, 0 when there is no edit.
  long RibbonPort() const;
  // The address of a share while the server runs; empty otherwise.
  QString BuildItemUrl(QTreeWidgetItem* node) const;

  // The idle-time refresh: enables, checks and labels every command from its rule, sets the
  // URL pane, and writes the tree (the refresh-time save).
  void RefreshCommandStates();

  ShareNode* Selection() const;
  static ShareNode* NodeOf(QTreeWidgetItem* node);

  // Commands.
  void OnAddVirtualFolder();
  void OnAddFolder();
  void OnAddFiles();
  void OnDelete();
  void OnAllowUpload();
  void OnStartStop();
  void OnPortCommand();
  void OnPasswordCommand();
  void OnMapPort();
  void OnEnableThumbnails();
  void OnCopyUrl();
  void OnOpenUrl();
  // The server's run has ended (heard from its accept thread, on this thread).
  void OnServerStopped();

  bool gatewayFound() const { return gatewayFound_; }
  bool mapPortOn() const { return mapPortOn_; }
  Server& server() { return server_; }

 signals:
  // The text of the status bar's URL pane, sent at each refresh.
  void urlPaneText(const QString& text);
  // The server's run has ended; the controls already show it.
  void serverStopped();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void CreateActions();
  QAction* AddAction(int command, const QString& text, bool checkable);
  void ShowContextMenu(const QPoint& globalPos);
  void OnItemChanged(QTreeWidgetItem* node, int column);
  void WriteNode(QTreeWidgetItem* node, LintaroItem2& into) const;
  bool SelectionIsVirtualFolder() const;
  void AddDiskShare(ShareNode* parent, const std::string& path, const std::string& title);
  static int InsertPosition(QTreeWidgetItem* parent, const QString& title, QTreeWidget* tree);

  UserPrompts& prompts_;
  MainRibbonBar* ribbon_ = nullptr;
  SettingsStore settings_;
  std::map<int, QAction*> actions_;
  QMenu* contextMenu_ = nullptr;

  std::vector<QIcon> images_;
  std::unordered_map<std::string, int> iconCache_;
  bool loading_ = false;  // check changes while filling the tree are not user edits

  bool gatewayFound_ = false;
  bool mapPortOn_ = false;
  GatewayPortMapping portMapping_;
  Server server_;  // after portMapping_, which a running server uses until it is destroyed
};

}  // namespace lintaro
