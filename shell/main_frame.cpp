/*
 * Builds the main window and wires its parts together. The stored look is read from the user's
 * settings and applied. The frame creates its own actions (Exit, About, and New and Open, which
 * both reload the tree), then the Style menu of exclusive look choices, the share tree view, the
 * command bar and the status bar. The command bar finds each command's action through one lookup
 * that asks the frame's map first and the view second. The view must therefore exist before the
 * bar is built. The idle refresher then keeps the view's command states and URL pane current.
 */
#include "shell/main_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

#include "catalogue/settings.h"
#include "shell/about_dialog.h"
#include "shell/command_ids.h"
#include "shell/command_texts.h"
#include "shell/idle_refresh.h"
#include "shell/lintaro_view.h"
#include "shell/main_ribbon_bar.h"
#include "shell/res_image_lib.h"
#include "shell/visual_style.h"

namespace lintaro {

namespace {

// The widest URL the pane is sized for.
constexpr const char* kWidestUrl = "http://255.255.255.255:12345/Lintaro/Lintaro/Lintaro/Lintaro";

}  // namespace

// look_ is initialised from settings_, which works only because settings_ is declared before look_
// in the class.
CMainFrame::CMainFrame(UserPrompts& prompts, QWidget* parent)
    : QMainWindow(parent),
      settings_(SettingsStore::ForUser()),
      look_(ReadApplicationLook(settings_)) {
  setWindowTitle(QStringLiteral("Lintaro"));
  setWindowIcon(QIcon(ImageLib().CutPixmap(16, 0, 45, 45)));
  ApplyLook(look_);

  const auto addFrameAction = [this](int command, const QString& text) {
    auto* action = new QAction(text, this);
    action->setData(command);
    action->setToolTip(CommandToolTip(command));
    frameActions_[command] = action;
    return action;
  };
  connect(addFrameAction(kCmdExit, QStringLiteral("E&xit")), &QAction::triggered, this,
          &QWidget::close);
  connect(addFrameAction(kCmdAbout, QStringLiteral("About")), &QAction::triggered, this,
          &CMainFrame::OnAbout);
  // New and Open get no text and are added to the window itself, so their keys act
  // application-wide without any visible control; both only reload the tree.
  for (const auto& [command, keys] : {std::pair{kCmdNew, QKeySequence(QKeySequence::New)},
                                      std::pair{kCmdOpen, QKeySequence(QKeySequence::Open)}}) {
    QAction* reload = addFrameAction(command, QString());
    reload->setShortcut(keys);
    reload->setShortcutContext(Qt::ApplicationShortcut);
    addAction(reload);
    connect(reload, &QAction::triggered, this, &CMainFrame::OnReloadTree);
  }

  styleMenu_ = new QMenu(QStringLiteral("Style"), this);
  lookGroup_ = new QActionGroup(this);
  lookGroup_->setExclusive(true);
  for (int look = kLookOffice2007Blue; look <= kLookOffice2007Aqua; ++look) {
    QAction* action = styleMenu_->addAction(LookMenuText(look));
    action->setCheckable(true);
    action->setData(look);
    lookGroup_->addAction(action);
    connect(action, &QAction::triggered, this, [this, look] { OnApplicationLook(look); });
  }
  // Re-syncs the check marks each time the menu opens; the call below marks the stored look from
  // the start.
  connect(styleMenu_, &QMenu::aboutToShow, this, &CMainFrame::UpdateLookMarks);
  UpdateLookMarks();

  view_ = new CLintaroView(prompts, this);
  // The command bar's constructor calls this lookup for view commands, so view_ must already be
  // set when the bar is built.
  const auto lookup = [this](int command) {
    if (QAction* action = FrameAction(command)) return action;
    return view_->Action(command);
  };
  ribbon_ = new MainRibbonBar(lookup, styleMenu_, settings_, this);
  setMenuWidget(ribbon_);
  setCentralWidget(view_);
  view_->AttachRibbon(ribbon_);
  CreateStatusBar();
  // urlPane_ is only created in CreateStatusBar, so this connection has to come after it.
  connect(view_, &CLintaroView::urlPaneText, urlPane_, &QLabel::setText);

  view_->LoadShareTree();
  // The first refresh runs at once, so the controls show the loaded tree's states before the first
  // idle pass.
  refresher_ = new IdleRefresh([this] { view_->RefreshCommandStates(); }, this);
  view_->RefreshCommandStates();
  resize(760, 520);
}

CMainFrame::~CMainFrame() = default;

QAction* CMainFrame::FrameAction(int command) const {
  const auto found = frameActions_.find(command);
  return found == frameActions_.end() ? nullptr : found->second;
}

void CMainFrame::CreateStatusBar() {
  messagePane_ = new QLabel(this);
  messagePane_->setObjectName(QStringLiteral("pane120"));
  urlPane_ = new QLabel(this);
  urlPane_->setObjectName(QStringLiteral("pane121"));
  // Sizing the pane for the widest expected URL keeps it from resizing as the running server's URL
  // changes.
  urlPane_->setMinimumWidth(
      urlPane_->fontMetrics().horizontalAdvance(QString::fromLatin1(kWidestUrl)));
  urlPane_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The message pane takes the spare width; the URL pane sits at the right as a permanent widget.
  statusBar()->addWidget(messagePane_, 1);
  statusBar()->addPermanentWidget(urlPane_);
}

void CMainFrame::UpdateLookMarks() {
  for (QAction* action : lookGroup_->actions()) action->setChecked(action->data().toInt() == look_);
}

void CMainFrame::OnApplicationLook(int look) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  look_ = look;
  ApplyLook(look);
  // The chosen look is written to the user's settings right away, besides being installed.
  settings_.WriteInt(kWorkspaceSection, kApplicationLookValue, look);
  UpdateLookMarks();
  QApplication::restoreOverrideCursor();
}

void CMainFrame::OnAbout() {
  CAboutDlg about(this);
  about.exec();
}

void CMainFrame::OnReloadTree() {
  view_->LoadShareTree();
}

}  // namespace lintaro
