#pragma once
// The main window: the command bar at the top, the share tree view as client area, a status
// bar with the message pane and the URL pane, and the choice of visual style.

#include <QMainWindow>
#include <map>

#include "platform/settings_store.h"

class QActionGroup;
class QLabel;
class QMenu;

namespace lintaro {

class CLintaroView;
class MainRibbonBar;
class UserPrompts;

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit CMainFrame(UserPrompts& prompts, QWidget* parent = nullptr);
  ~CMainFrame() override;

  CLintaroView* view() const { return view_; }
  MainRibbonBar* ribbon() const { return ribbon_; }
  QLabel* urlPane() const { return urlPane_; }
  QMenu* styleMenu() const { return styleMenu_; }
  int look() const { return look_; }

  // Visual style commands 210 to 218: installs the look and stores "ApplicationLook".
  void OnApplicationLook(int look);
  void OnAbout();
  // New and Open (Ctrl+N, Ctrl+O): reload the tree from the data file.
  void OnReloadTree();

 private:
  QAction* FrameAction(int command) const;
  void CreateStatusBar();
  void UpdateLookMarks();

  SettingsStore settings_;
  int look_;
  CLintaroView* view_ = nullptr;
  MainRibbonBar* ribbon_ = nullptr;
  QMenu* styleMenu_ = nullptr;
  QActionGroup* lookGroup_ = nullptr;
  std::map<int, QAction*> frameActions_;
  QLabel* messagePane_ = nullptr;
  QLabel* urlPane_ = nullptr;
  QObject* refresher_ = nullptr;
};

}  // namespace lintaro
