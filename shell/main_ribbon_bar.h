#pragma once
// The command bar that stands in for the ribbon: the application button with its menu,
// Style and About at the right of the tab row, and the category "&Home" with the Server and
// Share panels. Its controls only trigger commands; the view and the main frame handle them
// and set their state at each refresh.

#include <QTabWidget>
#include <QWidget>
#include <functional>
#include <map>

class QAction;
class QCheckBox;
class QLineEdit;
class QToolButton;

namespace lintaro {

class SettingsStore;

class MainRibbonBar : public QWidget {
  Q_OBJECT
 public:
  using ActionLookup = std::function<QAction*(int command)>;

  // Builds the whole bar; `action` gives the action of each command number, and the two edits
  // take their first text from the settings.
  MainRibbonBar(const ActionLookup& action, QMenu* styleMenu, const SettingsStore& settings,
                QWidget* parent = nullptr);

  QLineEdit* portEdit() const { return portEdit_; }
  QLineEdit* passwordEdit() const { return passwordEdit_; }
  QToolButton* applicationButton() const { return applicationButton_; }
  QTabWidget* categories() const { return tabs_; }
  // The control that sends a command (a tool button or a check box), for tests and tooltips.
  QWidget* ControlFor(int command) const;

 private:
  QWidget* MakeServerPanel(const ActionLookup& action, const SettingsStore& settings);
  QWidget* MakeSharePanel(const ActionLookup& action);
  QToolButton* SmallButton(QAction* action);
  QToolButton* LargeButton(QAction* action);
  QCheckBox* CheckBox(QAction* action);

  QLineEdit* portEdit_ = nullptr;
  QLineEdit* passwordEdit_ = nullptr;
  QToolButton* applicationButton_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  std::map<int, QWidget*> controls_;
};

}  // namespace lintaro
