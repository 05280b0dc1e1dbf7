/*
 * Shows the shares as a tree whose nodes own their items through ShareNode. LoadShareTree rebuilds
 * the tree from the data file through ReadNode and InsertShareItem, and SaveShareTree writes it
 * back through WriteNode whenever the user toggles a check mark. The loading_ flag keeps check
 * marks set by code from counting as edits. The commands are QActions, keyed by command number and
 * reached through Action, and the URL menu and the context menu refresh their states before they
 * open. Node icons are indexes into images_: ten cut from the image library, then shell icons
 * appended and cached by file extension.
 */
#include "shell/lintaro_view.h"

#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <cctype>

#include "catalogue/data_file.h"
#include "catalogue/settings.h"
#include "platform/file_info.h"
#include "platform/unique_fd.h"
#include "portmap/ssdp_endpoint.h"
#include "shell/command_ids.h"
#include "shell/command_texts.h"
#include "shell/res_image_lib.h"

namespace lintaro {

namespace {

// The first images_ entries are 16x16 cuts taken side by side from the library image; any shell
// icon is appended after them.
constexpr int kTreeImageCount = 10;
// The smallest prime not below 1024: the extension cache's bucket count.
constexpr size_t kIconCacheBuckets = 1031;

// fromStdString reads the stored title as UTF-8.
QString TitleText(const LintaroItem& item) {
  return QString::fromStdString(item.title);
}

// Reads one node and its descendants the way the tree view stores them: the item's fields,
// its child count, then the children. Throws DataFileError on damage; nodes inserted before
// the damage stay.
void ReadNode(Archive& archive, CLintaroView& view, QTreeWidgetItem* parent) {
  archive.EnterRecord();
  auto item = std::make_unique<LintaroItem>();
  item->Serialize(archive);
  // A negative count inserts the node as childless and reads no children.
  const int32_t childCount = archive.ReadInt32();
  ShareNode* node = view.InsertShareItem(std::move(item), std::max(childCount, 0), parent);
  for (int32_t i = 0; i < childCount; ++i) ReadNode(archive, view, node);
  archive.LeaveRecord();
}

// Gives nothing when the file cannot be opened or any read fails, so a partial read is never used;
// an empty file gives an empty string.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
    if (got < 0) return std::nullopt;
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace

ShareNode::ShareNode(std::unique_ptr<LintaroItem> item) : item_(std::move(item)) {}

CLintaroView::CLintaroView(UserPrompts& prompts, QWidget* parent)
    : QTreeWidget(parent),
      prompts_(prompts),
      settings_(SettingsStore::ForUser()),
      portMapping_(SsdpEndpointFromEnvironment().endpoint.value_or(SsdpEndpoint{})) {
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAllColumnsShowFocus(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setIconSize(QSize(16, 16));
  header()->setStretchLastSection(true);

  for (int i = 0; i < kTreeImageCount; ++i) {
    images_.emplace_back(ImageLib().CutPixmap(64 + 16 * i, 0, 16, 16));
  }
  iconCache_.reserve(kIconCacheBuckets);

  // One discovery at creation settles whether Map port can be used in this session.
  const SsdpSetting ssdp = SsdpEndpointFromEnvironment();
  // Map port is on only when a gateway answered and the stored setting asks for it.
  gatewayFound_ = ssdp.endpoint && GatewayAnswers(*ssdp.endpoint);
  mapPortOn_ = gatewayFound_ && ReadMapPort(settings_);
  // The accept thread reports the end of a run; the view handles it on its own thread.
  server_.SetStoppedCallback([this] {
    // The callback runs on the accept thread; the queued call with this as context runs
    // OnServerStopped on the view's thread and is dropped once the view is gone.
    QMetaObject::invokeMethod(
        this, [this] { OnServerStopped(); }, Qt::QueuedConnection);
  });

  CreateActions();
  connect(this, &QTreeWidget::itemChanged, this, &CLintaroView::OnItemChanged);
}

// Clearing the callback first keeps a stop reported while server_ is destroyed after this body
// from queueing calls on this view.
CLintaroView::~CLintaroView() {
  // Nodes own their items through ShareNode; the server stops in its own destructor.
  server_.SetStoppedCallback({});
}

// The view parents and so owns the action; the command number goes into its data, and registering
// a number again replaces its map entry.
QAction* CLintaroView::AddAction(int command, const QString& text, bool checkable) {
  auto* action = new QAction(text, this);
  action->setCheckable(checkable);
  action->setToolTip(CommandToolTip(command));
  action->setData(command);
  actions_[command] = action;
  return action;
}

// The small and large icons are cut from two rows of the library image, with the index choosing
// the column.
void CLintaroView::CreateActions() {
  const auto& lib = ImageLib();
  const auto small = [&](int index) { return QIcon(lib.CutPixmap(16 * index, 96, 16, 16)); };
  const auto large = [&](int index) { return QIcon(lib.CutPixmap(32 * index, 112, 32, 32)); };

  struct MenuEntry {
    int command;
    const char* text;
    bool checkable;
    void (CLintaroView::*handler)();
  };
  const MenuEntry entries[] = {
      {kCmdStartStop, "Start", true, &CLintaroView::OnStartStop},
      {kCmdMapPort, "Map port", true, &CLintaroView::OnMapPort},
      {kCmdAddVirtualFolder, "Add Virtual Folder", false, &CLintaroView::OnAddVirtualFolder},
      {kCmdAddFolder, "Add Folder", false, &CLintaroView::OnAddFolder},
      {kCmdAddFiles, "Add Files", false, &CLintaroView::OnAddFiles},
      {kCmdDelete, "Delete", false, &CLintaroView::OnDelete},
      {kCmdEnableThumbnails, "Enable Thumbnails", true, &CLintaroView::OnEnableThumbnails},
      {kCmdAllowUpload, "Allow Upload", true, &CLintaroView::OnAllowUpload},
      {kCmdCopyUrl, "Copy", false, &CLintaroView::OnCopyUrl},
      {kCmdOpenUrl, "Open", false, &CLintaroView::OnOpenUrl},
  };
  // Each action's triggered signal goes to the member handler in its entry.
  for (const MenuEntry& entry : entries) {
    QAction* action = AddAction(entry.command, QString::fromUtf8(entry.text), entry.checkable);
    connect(action, &QAction::triggered, this, entry.handler);
  }
  // The URL button's own command does nothing: pressing it opens its menu.
  AddAction(kCmdUrlMenu, QStringLiteral("URL"), false);

  actions_[kCmdStartStop]->setIcon(large(0));
  actions_[kCmdUrlMenu]->setIcon(large(1));
  actions_[kCmdAddVirtualFolder]->setIcon(small(2));
  actions_[kCmdAddFolder]->setIcon(small(3));
  actions_[kCmdAddFiles]->setIcon(small(4));
  actions_[kCmdDelete]->setIcon(small(5));
  auto* urlMenu = new QMenu(this);
  urlMenu->addAction(actions_[kCmdCopyUrl]);
  urlMenu->addAction(actions_[kCmdOpenUrl]);
  // Command states are refreshed just before the menu opens, so they match the current selection.
  connect(urlMenu, &QMenu::aboutToShow, this, &CLintaroView::RefreshCommandStates);
  actions_[kCmdUrlMenu]->setMenu(urlMenu);

  // The context menu shows the long names of the two URL commands.
  contextMenu_ = new QMenu(this);
  contextMenu_->addAction(actions_[kCmdAddVirtualFolder]);
  contextMenu_->addAction(actions_[kCmdAddFolder]);
  contextMenu_->addAction(actions_[kCmdAddFiles]);
  contextMenu_->addSeparator();
  contextMenu_->addAction(actions_[kCmdAllowUpload]);
  contextMenu_->addSeparator();
  // The context menu holds separate copies of the two URL commands that only forward triggers, so
  // they can carry the long names.
  QAction* copy = contextMenu_->addAction(QStringLiteral("Copy URL"));
  QAction* open = contextMenu_->addAction(QStringLiteral("Open URL"));
  connect(copy, &QAction::triggered, actions_[kCmdCopyUrl], &QAction::trigger);
  connect(open, &QAction::triggered, actions_[kCmdOpenUrl], &QAction::trigger);
  for (auto [mirror, source] :
       {std::pair{copy, actions_[kCmdCopyUrl]}, std::pair{open, actions_[kCmdOpenUrl]}}) {
    // Mirrors the source's enabled state whenever the source action changes.
    connect(source, &QAction::changed, mirror,
            [mirror, source] { mirror->setEnabled(source->isEnabled()); });
  }
  contextMenu_->addSeparator();
  contextMenu_->addAction(actions_[kCmdDelete]);
  connect(contextMenu_, &QMenu::aboutToShow, this, &CLintaroView::RefreshCommandStates);
}

// Gives nullptr for a command that has no action.
QAction* CLintaroView::Action(int command) const {
  const auto found = actions_.find(command);
  return found == actions_.end() ? nullptr : found->second;
}

// Gives nullptr for a null item or one that is not a ShareNode.
ShareNode* CLintaroView::NodeOf(QTreeWidgetItem* node) {
  return dynamic_cast<ShareNode*>(node);
}

ShareNode* CLintaroView::Selection() const {
  return NodeOf(currentItem());
}

// Gives the images_ index that InsertShareItem stored in the user-role data, or -1 for no node.
int CLintaroView::ImageOf(QTreeWidgetItem* node) const {
  return node ? node->data(0, Qt::UserRole).toInt() : -1;
}

// loading_ keeps the check marks set while the tree is built from triggering saves. A missing,
// unreadable or empty file leaves no root, and a lone "Home" virtual folder is then created.
void CLintaroView::LoadShareTree() {
  loading_ = true;
  clear();
  if (const auto bytes = ReadWholeFile(DataFilePath())) {
    Archive archive = Archive::LoadingFrom(*bytes);
    try {
      // The archive holds one root node with its descendants, so only one ReadNode call is made.
      if (!bytes->empty()) ReadNode(archive, *this, nullptr);
    } catch (const DataFileError&) {
      // Damage part-way: the nodes read before it stay.
    }
  }
  if (QTreeWidgetItem* root = topLevelItem(0)) {
    root->setExpanded(true);
  } else {
    auto home = std::make_unique<LintaroItem>();
    home->title = "Home";
    InsertShareItem(std::move(home), 0, nullptr);
  }
  loading_ = false;
}

// A linear scan, and equal titles go after existing ones. Example: with siblings "alpha", "Beta",
// "delta" and the title "beta", "alpha" sorts before, "Beta" compares equal and "delta" stops the
// scan, giving position 2.
int CLintaroView::InsertPosition(QTreeWidgetItem* parent, const QString& title, QTreeWidget* tree) {
  const int count = parent ? parent->childCount() : tree->topLevelItemCount();
  // After every sibling that sorts before or equal to the title, without regard to case.
  int position = 0;
  while (position < count) {
    QTreeWidgetItem* sibling = parent ? parent->child(position) : tree->topLevelItem(position);
    if (QString::compare(sibling->text(0), title, Qt::CaseInsensitive) > 0) break;
    ++position;
  }
  return position;
}

ShareNode* CLintaroView::InsertShareItem(std::unique_ptr<LintaroItem> item, int childCount,
                                         QTreeWidgetItem* parent) {
  // Virtual folders always get the folder image, a path that LookUpFile cannot find gets the
  // missing-file image, and otherwise the shell icon is used when there is one, or else the plain
  // folder or file image.
  int image = kImageVirtualFolder;
  if (!item->isVirtual) {
    const auto info = LookUpFile(item->path);
    if (!info) {
      image = kImageMissing;
    } else {
      const int shellIcon = ShellIconIndex(item->path);
      image = shellIcon >= 0 ? shellIcon : (info->isDirectory ? kImageFolder : kImageFile);
    }
  }
  const QString title = TitleText(*item);
  const bool checked = item->shared != 0;
  auto* node = new ShareNode(std::move(item));
  const bool wasLoading = loading_;
  loading_ = true;  // the check mark set here mirrors the item and is no user edit
  node->setText(0, title);
  node->setIcon(0, images_[static_cast<size_t>(image)]);
  node->setData(0, Qt::UserRole, image);
  node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  // The count passed in lets a node show its expander before its children are inserted.
  node->setChildIndicatorPolicy(childCount > 0 ? QTreeWidgetItem::ShowIndicator
                                               : QTreeWidgetItem::DontShowIndicatorWhenChildless);
  const int position = InsertPosition(parent, title, this);
  if (parent) {
    parent->insertChild(position, node);
    // The parent has a child now, so it always shows the expander.
    parent->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  } else {
    insertTopLevelItem(position, node);
  }
  // The previous value is restored rather than cleared, so a call made during LoadShareTree keeps
  // loading_ set.
  loading_ = wasLoading;
  return node;
}

// The key is the lowercased text after the last dot, so "/x/Photo.JPG" gives "jpg". A path without
// a dot is keyed by the whole path. The first file seen with a given key decides the icon for
// every later file with that key.
int CLintaroView::ShellIconIndex(const std::string& path) {
  const size_t dot = path.rfind('.');
  std::string key = dot == std::string::npos ? path : path.substr(dot + 1);
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (const auto found = iconCache_.find(key); found != iconCache_.end()) return found->second;

  static const QFileIconProvider provider;
  const QIcon icon = provider.icon(QFileInfo(QString::fromStdString(path)));
  // A null icon is not cached, so that key is asked of the provider again next time.
  if (icon.isNull()) return -1;
  // The index is ImageCount() as read just before the icon is appended, and it is stored with the
  // key.
  const int index = ImageCount();
  images_.push_back(icon);
  iconCache_.emplace(std::move(key), index);
  return index;
}

void CLintaroView::WriteNode(QTreeWidgetItem* node, LintaroItem2& into) const {
  LintaroItem& item = NodeOf(node)->item();
  // The item's shared flag is updated from the check mark as well, so the saved value and the item
  // agree.
  item.shared = node->checkState(0) == Qt::Checked ? 1 : 0;
  into.title = item.title;
  into.isVirtual = item.isVirtual;
  into.path = item.path;
  into.shared = item.shared;
  into.allowUpload = item.allowUpload;
  for (int i = 0; i < node->childCount(); ++i) {
    // Children are copied in tree order, recursing into a new LintaroItem2 added for each one.
    WriteNode(node->child(i), *into.AddChild(std::make_unique<LintaroItem2>()));
  }
}

void CLintaroView::SaveShareTree() {
  // Only the first top-level node is written, matching the one root that LoadShareTree reads.
  QTreeWidgetItem* root = topLevelItem(0);
  if (!root) return;
  LintaroItem2 copy;
  WriteNode(root, copy);
  WriteShareDataFile(copy);  // atomic: a failed save leaves the previous file whole
}

void CLintaroView::OnItemChanged(QTreeWidgetItem* node, int column) {
  ShareNode* share = NodeOf(node);
  // Skips edits made by code while loading_ is set, other columns, and items that are not share
  // nodes.
  if (loading_ || column != 0 || !share) return;
  const int32_t checked = node->checkState(0) == Qt::Checked ? 1 : 0;
  // itemChanged also fires for text and icon changes, and comparing with the stored flag keeps
  // those from causing a save.
  if (share->item().shared == checked) return;
  share->item().shared = checked;
  SaveShareTree();
}

void CLintaroView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    QTreeWidget::mousePressEvent(event);
    return;
  }
  // The right click selects the node under it and opens the menu there; on empty space it
  // leaves the selection alone and shows nothing. It is not passed on to the tree.
  QTreeWidgetItem* hit = itemAt(event->position().toPoint());
  if (hit && hit != currentItem()) setCurrentItem(hit);
  // A selection change that did not take effect also shows no menu.
  if (!hit || hit != currentItem()) return;
  ShowContextMenu(event->globalPosition().toPoint());
}

void CLintaroView::ShowContextMenu(const QPoint& globalPos) {
  // popup does not block, so the handlers run after this event returns.
  contextMenu_->popup(globalPos);
}

}  // namespace lintaro
