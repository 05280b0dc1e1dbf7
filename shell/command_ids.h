#pragma once
// Command numbers of the program. The command bar, the tree's context menu and the
// keyboard send these; the view and the main frame handle them and refresh their state.

namespace lintaro {

enum CommandId : int {
  kCmdStartStop = 32771,
  kCmdPort = 32772,
  kCmdPassword = 32773,
  kCmdMapPort = 32774,
  kCmdAddVirtualFolder = 32775,
  kCmdAddFolder = 32776,
  kCmdAddFiles = 32777,
  kCmdDelete = 32778,
  kCmdServerStopped = 32787,
  kCmdCopyUrl = 32788,
  kCmdUrlMenu = 32789,
  kCmdOpenUrl = 32792,
  kCmdAllowUpload = 32793,
  kCmdEnableThumbnails = 32794,
  kCmdNew = 57600,
  kCmdOpen = 57601,
  kCmdAbout = 57664,
  kCmdExit = 57665,
};

// Visual styles, also the stored "ApplicationLook".
enum LookId : int {
  kLookWindows2000 = 210,
  kLookOfficeXp = 211,
  kLookWindowsXp = 212,
  kLookOffice2003 = 213,
  kLookVs2005 = 214,
  kLookOffice2007Blue = 215,
  kLookOffice2007Black = 216,
  kLookOffice2007Silver = 217,
  kLookOffice2007Aqua = 218,
};

// Status bar panes.
enum PaneId : int {
  kPaneMessage = 120,
  kPaneUrl = 121,
};

}  // namespace lintaro
