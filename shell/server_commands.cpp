// The server controls of the view: Start/Stop, the Port and Password edits, Map port, Enable
// Thumbnails, and the URL of a share with Copy and Open.

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

#include "catalogue/settings.h"
#include "platform/local_address.h"
#include "shell/command_ids.h"
#include "shell/lintaro_view.h"
#include "shell/main_ribbon_bar.h"
#include "shell/share_rules.h"
#include "shell/user_prompts.h"

namespace lintaro {

long CLintaroView::RibbonPort() const {
  if (!ribbon_ || !ribbon_->portEdit()) return 0;
  return PortNumberFromText(ribbon_->portEdit()->text().toStdString());
}

QString CLintaroView::BuildItemUrl(QTreeWidgetItem* node) const {
  if (!IsServerRunning()) return {};
  std::string address = server_.externalAddress();
  unsigned port = server_.mappedPort();
  if (address.empty()) {
    address = LocalAddressText();
    port = static_cast<unsigned>(RibbonPort());
  }
  std::vector<UrlStep> steps;
  for (QTreeWidgetItem* at = node; at && at->parent(); at = at->parent()) {
    const LintaroItem& item = NodeOf(at)->item();
    steps.push_back({item.title, IsRealFile(item)});
  }
  return QString::fromStdString(lintaro::BuildItemUrl(address, port, steps));
}

void CLintaroView::OnStartStop() {
  if (IsServerRunning()) {
    // The button shows "Stop" until the accept thread reports the end of the run.
    server_.RequestStop();
    return;
  }
  const long port = RibbonPort();
  if (!IsValidPort(port)) return;
  server_.SetPortMapping(&portMapping_, mapPortOn_);
  const StartResult started = server_.Start(static_cast<uint16_t>(port));
  if (!started.ok) prompts_.ShowMessage(window(), QString::fromStdString(started.error));
}

void CLintaroView::OnServerStopped() {
  // The server has already closed its socket and removed the mapping on its own thread.
  RefreshCommandStates();
  emit serverStopped();
}

void CLintaroView::OnPortCommand() {
  if (IsServerRunning()) return;
  const long port = RibbonPort();
  if (!IsValidPort(port)) return;
  settings_.WriteString(kSettingsSection, kPortValue, std::to_string(port));
}

void CLintaroView::OnPasswordCommand() {
  if (!ribbon_ || !ribbon_->passwordEdit()) return;
  // Stored only in its protected form; a failure to protect it stores nothing.
  WritePasswordSetting(settings_, ribbon_->passwordEdit()->text().toStdString());
}

void CLintaroView::OnMapPort() {
  if (!gatewayFound_ || IsServerRunning()) return;
  mapPortOn_ = !mapPortOn_;
  settings_.WriteInt(kSettingsSection, kMapPortValue, mapPortOn_ ? 1 : 0);
}

void CLintaroView::OnEnableThumbnails() {
  const bool on = ReadEnableThumbnails(settings_);
  settings_.WriteInt(kSettingsSection, kEnableThumbnailsValue, on ? 0 : 1);
}

void CLintaroView::OnCopyUrl() {
  const QString url = BuildItemUrl(currentItem());
  if (url.isEmpty()) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(url);
}

void CLintaroView::OnOpenUrl() {
  const QString url = BuildItemUrl(currentItem());
  if (!url.isEmpty()) prompts_.OpenUrl(url);
}

void CLintaroView::AttachRibbon(MainRibbonBar* ribbon) {
  ribbon_ = ribbon;
  if (!ribbon_) return;
  // Enter and the loss of focus end an entry, as the edits of a ribbon report it.
  connect(ribbon_->portEdit(), &QLineEdit::editingFinished, this, &CLintaroView::OnPortCommand);
  connect(ribbon_->passwordEdit(), &QLineEdit::editingFinished, this,
          &CLintaroView::OnPasswordCommand);
  // Start becomes available as soon as a valid port is typed, before Enter.
  connect(ribbon_->portEdit(), &QLineEdit::textEdited, this, &CLintaroView::RefreshCommandStates);
}

void CLintaroView::RefreshCommandStates() {
  const bool running = IsServerRunning();
  const ShareNode* node = Selection();
  const bool virtualFolder = node && node->item().isVirtual != 0;
  const bool realFolder = node && IsRealFolder(node->item());

  const auto set = [this](int command, bool enabled, bool checked = false) {
    QAction* action = actions_.at(command);
    action->setEnabled(enabled);
    if (action->isCheckable()) action->setChecked(checked);
  };
  set(kCmdStartStop, running || IsValidPort(RibbonPort()), running);
  actions_.at(kCmdStartStop)->setText(running ? QStringLiteral("Stop") : QStringLiteral("Start"));
  set(kCmdMapPort, gatewayFound_ && !running, gatewayFound_ && mapPortOn_);
  set(kCmdCopyUrl, node && running);
  set(kCmdOpenUrl, node && running);
  set(kCmdUrlMenu, true);
  set(kCmdEnableThumbnails, true, ReadEnableThumbnails(settings_));
  set(kCmdAddVirtualFolder, virtualFolder);
  set(kCmdAddFolder, virtualFolder);
  set(kCmdAddFiles, virtualFolder);
  set(kCmdDelete, node && node != topLevelItem(0));
  set(kCmdAllowUpload, realFolder, realFolder && node->item().allowUpload != 0);
  if (ribbon_) {
    ribbon_->portEdit()->setEnabled(!running);
    ribbon_->passwordEdit()->setEnabled(true);
  }
  emit urlPaneText(BuildItemUrl(currentItem()));
  // The refresh-time save: it stores a toggled Allow Upload and any change whose own save
  // did not reach the disk.
  SaveShareTree();
}

}  // namespace lintaro
