/*
 * Maps command numbers to their string-table entries and splits each entry at its line break into
 * a tooltip description (before) and a title (after). CommandToolTip builds the rich tooltip that
 * the view's actions carry from these parts.
 */
#include "shell/command_texts.h"

#include "shell/command_ids.h"

namespace lintaro {

namespace {

// Unknown commands give nullptr, which CommandTipFor turns into an empty tip.
const char* StringTableEntry(int command) {
  switch (command) {
    case kCmdStartStop:
      return "Start or stop the Lintaro server\nStart/Stop";
    case kCmdPort:
      return "Edit the port of the server.\nPort";
    case kCmdPassword:
      return "The general password for accessing Lintaro\nPassword";
    case kCmdMapPort:
      return "Map the port to UPnP 1.0 router\nMap Port";
    case kCmdAddVirtualFolder:
      return "Add a virtual foler as sub-folder of the selected virtual folder.\nAdd a Virtual "
             "Folder";
    case kCmdAddFolder:
      return "Add a folder as the sub-folder of the selected virtual folder\nAdd a Folder";
    case kCmdAddFiles:
      return "Add one or more files to the selected virtual folder\nAdd Files";
    case kCmdDelete:
      return "Stop share and remove the item from the list\nDelete Share";
    case kCmdCopyUrl:
      return "Copy URL to clipboard\nCopy";
    case kCmdUrlMenu:
      return "Click to show the URL pop up menu\nURL";
    case kCmdAllowUpload:
      return "Allow visitors upload their files to this folder\nAllow Upload";
    case kCmdEnableThumbnails:
      return "Display thumbnails of image files\nThumbnails";
    case kCmdAbout:
      return "Display program information, version number and copyright\nAbout";
    case kCmdExit:
      return "Quit the application; prompts to save documents\nExit";
    default:
      return nullptr;  // Open URL (32792) has no entry
  }
}

}  // namespace

// Example: "Copy URL to clipboard\nCopy" has its line break at index 21, so the title is mid(22) =
// "Copy" and the description is left(21) = "Copy URL to clipboard". Every entry shown has a line
// break; without one, indexOf gives -1 and both parts would be the whole text.
CommandTip CommandTipFor(int command) {
  const char* entry = StringTableEntry(command);
  if (entry == nullptr) return {};
  const QString text = QString::fromUtf8(entry);
  const qsizetype newline = text.indexOf('\n');
  return {text.mid(newline + 1), text.left(newline)};
}

// An empty title means no entry, and the action then gets no tooltip at all. Both parts are
// HTML-escaped so that their text is never read as markup inside the rich text.
QString CommandToolTip(int command) {
  const CommandTip tip = CommandTipFor(command);
  if (tip.title.isEmpty()) return {};
  return QStringLiteral("<b>%1</b><br>%2")
      .arg(tip.title.toHtmlEscaped(), tip.description.toHtmlEscaped());
}

}  // namespace lintaro
