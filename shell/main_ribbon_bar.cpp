/*
 * Builds the command bar as widgets. It has an application button whose File menu holds Exit,
 * Style and About at the tab row's corner, and one "&Home" tab with the Server and Share panels.
 * Every control is bound to an action fetched from the lookup by command number and is recorded in
 * controls_ under that number. Buttons take the action as their default action, so its enabled
 * state, text and icon follow it; check boxes copy the action's state by hand. The Port and
 * Password edits take their first text from the settings and are left for the view to read. All
 * images are cut from the shared image sheet.
 */
#include "shell/main_ribbon_bar.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "catalogue/settings.h"
#include "shell/command_ids.h"
#include "shell/command_texts.h"
#include "shell/res_image_lib.h"

namespace lintaro {

namespace {

// The image strips of the category "&Home": small 16-pixel images at y 96, large 32-pixel
// images at y 112.
QPixmap HomeSmall(int index) {
  // Index n is the n-th 16-pixel square of the row at y 96; for example, index 1 is cut from x 16.
  return ImageLib().CutPixmap(16 * index, 96, 16, 16);
}

QFrame* Separator(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

// A ribbon panel: its controls above, its caption centred below.
QWidget* Panel(const QString& caption, QLayout* content, QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setFrameShape(QFrame::StyledPanel);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(6, 4, 6, 2);
  column->setSpacing(2);
  // Stretch 1 gives the controls the spare height, so the caption stays at the bottom.
  column->addLayout(content, 1);
  auto* label = new QLabel(caption, panel);
  label->setAlignment(Qt::AlignHCenter);
  label->setForegroundRole(QPalette::PlaceholderText);
  column->addWidget(label);
  return panel;
}

// A labelled edit box with its small image in front, as a ribbon edit shows it.
QHBoxLayout* EditRow(const QPixmap& image, const QString& label, QLineEdit* edit) {
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  auto* icon = new QLabel;
  icon->setPixmap(image);
  row->addWidget(icon);
  row->addWidget(new QLabel(label));
  // The stretch pushes each fixed-width edit to the row's right end, so edits in stacked rows line
  // up.
  row->addStretch(1);
  row->addWidget(edit);
  return row;
}

}  // namespace

MainRibbonBar::MainRibbonBar(const ActionLookup& action, QMenu* styleMenu,
                             const SettingsStore& settings, QWidget* parent)
    : QWidget(parent) {
  // The application button stands left of the categories, as tall as the tab row and the
  // panels together.
  auto* bar = new QHBoxLayout(this);
  bar->setContentsMargins(2, 2, 2, 0);
  bar->setSpacing(2);
  tabs_ = new QTabWidget(this);
  tabs_->setDocumentMode(true);
  tabs_->setUsesScrollButtons(false);

  // The application button with its one-item menu (the main category "File").
  applicationButton_ = new QToolButton(this);
  // The same 45-pixel cut serves as the window icon; the 49-pixel button leaves a 2-pixel border
  // around it.
  applicationButton_->setIcon(ImageLib().CutPixmap(16, 0, 45, 45));
  applicationButton_->setIconSize(QSize(45, 45));
  applicationButton_->setFixedSize(QSize(49, 49));
  applicationButton_->setAutoRaise(true);
  applicationButton_->setToolTip(QStringLiteral("File"));
  applicationButton_->setAccessibleName(QStringLiteral("File"));
  applicationButton_->setPopupMode(QToolButton::InstantPopup);
  // Hides the arrow that InstantPopup would otherwise draw; a click still opens the menu.
  applicationButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
  auto* fileMenu = new QMenu(QStringLiteral("File"), applicationButton_);
  QAction* exitAction = action(kCmdExit);
  // The icon is set on the shared action itself, so it shows wherever Exit appears.
  exitAction->setIcon(ImageLib().CutPixmap(0, 48, 16, 16));
  fileMenu->addAction(exitAction);
  fileMenu->setToolTipsVisible(true);
  applicationButton_->setMenu(fileMenu);
  bar->addWidget(applicationButton_, 0, Qt::AlignTop);
  bar->addWidget(tabs_, 1);

  // Style and About at the right end of the tab row.
  auto* right = new QWidget(this);
  auto* rightRow = new QHBoxLayout(right);
  rightRow->setContentsMargins(0, 0, 4, 0);
  auto* style = new QToolButton(right);
  style->setText(QStringLiteral("Style"));
  style->setAccessibleName(QStringLiteral("Style"));
  style->setMenu(styleMenu);
  style->setPopupMode(QToolButton::InstantPopup);
  style->setAutoRaise(true);
  auto* about = new QToolButton(right);
  about->setDefaultAction(action(kCmdAbout));
  // The default action's icon is overridden on this button alone; the action keeps its own.
  about->setIcon(ImageLib().CutPixmap(0, 0, 16, 16));
  about->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  about->setAutoRaise(true);
  controls_[kCmdAbout] = about;
  rightRow->addWidget(style);
  rightRow->addWidget(about);
  tabs_->setCornerWidget(right, Qt::TopRightCorner);

  // The ribbon's key tips: f opens the application menu, s the Style menu, a the About box.
  const auto keyTip = [this](const char* keys, QToolButton* button) {
    // The shortcut belongs to the bar, so with Qt's default window context it fires while the main
    // window is active. A button with a menu opens the menu; About has none, so it is clicked,
    // which triggers its action.
    connect(new QShortcut(QKeySequence(QString::fromLatin1(keys)), this), &QShortcut::activated,
            button, [button] {
              if (button->menu()) {
                button->showMenu();
              } else {
                button->click();
              }
            });
  };
  keyTip("Alt+F", applicationButton_);
  keyTip("Alt+S", style);
  keyTip("Alt+A", about);

  auto* home = new QWidget(this);
  auto* panels = new QHBoxLayout(home);
  panels->setContentsMargins(4, 4, 4, 4);
  panels->addWidget(MakeServerPanel(action, settings));
  panels->addWidget(MakeSharePanel(action));
  panels->addStretch(1);
  tabs_->addTab(home, QStringLiteral("&Home"));
  tabs_->setCurrentIndex(0);
  // A fixed height makes the main window give all extra height to the view.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QWidget* MainRibbonBar::ControlFor(int command) const {
  const auto found = controls_.find(command);
  // Gives null for a command that has no control.
  return found == controls_.end() ? nullptr : found->second;
}

QToolButton* MainRibbonBar::SmallButton(QAction* action) {
  auto* button = new QToolButton;
  // Parentless controls get their parent once the panel layout holding them is installed.
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setAutoRaise(true);
  // Horizontal expansion makes the small buttons of one column equally wide.
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Keyed by the number in the action's data; a second control for the same number replaces the
  // first in the map.
  controls_[action->data().toInt()] = button;
  return button;
}

QToolButton* MainRibbonBar::LargeButton(QAction* action) {
  auto* button = new QToolButton;
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setIconSize(QSize(32, 32));
  button->setAutoRaise(true);
  button->setMinimumWidth(56);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  controls_[action->data().toInt()] = button;
  return button;
}

QCheckBox* MainRibbonBar::CheckBox(QAction* action) {
  // A check box that mirrors its command's state and sends the command when clicked; the
  // refresh after the click sets the state the command's rule gives.
  auto* box = new QCheckBox(action->text());
  box->setToolTip(action->toolTip());
  const auto mirror = [box, action] {
    box->setEnabled(action->isEnabled());
    box->setChecked(action->isChecked());
  };
  mirror();
  // QAction::changed fires when the action's enabled or checked state changes, so every refresh
  // reaches the box.
  connect(action, &QAction::changed, box, mirror);
  // A click flips a QCheckBox by itself. Mirroring right after the trigger puts back whatever
  // state the action now has, so the box shows only what the command set.
  connect(box, &QCheckBox::clicked, action, [action, mirror] {
    action->trigger();
    mirror();
  });
  controls_[action->data().toInt()] = box;
  return box;
}

QWidget* MainRibbonBar::MakeServerPanel(const ActionLookup& action, const SettingsStore& settings) {
  // The stored port text is shown as it stands; nothing here checks that it is a number.
  portEdit_ =
      new QLineEdit(QString::fromStdString(settings.ReadString(kSettingsSection, kPortValue)));
  portEdit_->setFixedWidth(48);
  portEdit_->setToolTip(CommandToolTip(kCmdPort));
  portEdit_->setAccessibleName(QStringLiteral("Port"));
  passwordEdit_ = new QLineEdit;
  const PasswordSetting password = ReadPasswordSetting(settings);
  // Any other password state leaves the edit empty.
  if (password.state == PasswordSetting::State::kSet) {
    passwordEdit_->setText(QString::fromStdString(password.value));
  }
  passwordEdit_->setEchoMode(QLineEdit::Password);
  passwordEdit_->setFixedWidth(80);
  passwordEdit_->setToolTip(CommandToolTip(kCmdPassword));
  passwordEdit_->setAccessibleName(QStringLiteral("Password"));
  controls_[kCmdPort] = portEdit_;
  controls_[kCmdPassword] = passwordEdit_;

  auto* fields = new QVBoxLayout;
  fields->addLayout(EditRow(HomeSmall(0), QStringLiteral("Port:"), portEdit_));
  fields->addWidget(CheckBox(action(kCmdMapPort)));
  fields->addLayout(EditRow(HomeSmall(1), QStringLiteral("Password:"), passwordEdit_));

  auto* content = new QHBoxLayout;
  content->addLayout(fields);
  // The separator is created without a parent and takes the panel's once the layout is installed.
  content->addWidget(Separator(nullptr));
  content->addWidget(LargeButton(action(kCmdStartStop)));
  QToolButton* url = LargeButton(action(kCmdUrlMenu));
  // InstantPopup opens any menu the button gets from its action on a plain click, with no arrow
  // part.
  url->setPopupMode(QToolButton::InstantPopup);
  content->addWidget(url);
  return Panel(QStringLiteral("Server"), content, this);
}

QWidget* MainRibbonBar::MakeSharePanel(const ActionLookup& action) {
  auto* adds = new QVBoxLayout;
  adds->setSpacing(0);
  adds->addWidget(SmallButton(action(kCmdAddVirtualFolder)));
  adds->addWidget(SmallButton(action(kCmdAddFolder)));
  adds->addWidget(SmallButton(action(kCmdAddFiles)));

  auto* options = new QVBoxLayout;
  options->setSpacing(0);
  options->addWidget(CheckBox(action(kCmdEnableThumbnails)));
  options->addWidget(CheckBox(action(kCmdAllowUpload)));
  options->addWidget(SmallButton(action(kCmdDelete)));

  auto* content = new QHBoxLayout;
  content->addLayout(adds);
  content->addWidget(Separator(nullptr));
  content->addLayout(options);
  return Panel(QStringLiteral("Share"), content, this);
}

}  // namespace lintaro
