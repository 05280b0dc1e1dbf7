#pragma once
// The string table of the commands: each entry holds the tooltip's description, a line
// break, and its title.

#include <QString>

namespace lintaro {

struct CommandTip {
  QString title;
  QString description;
};

// The tooltip parts of a command; both empty for a command without an entry.
CommandTip CommandTipFor(int command);

// The rich tooltip shown for a command: the title in bold above the description.
QString CommandToolTip(int command);

}  // namespace lintaro
