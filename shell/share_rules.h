#pragma once
// Rules of the desktop program that need no window: titles and folders of chosen paths, the
// Port edit's number, and the address of a share. Kept apart from the widgets so that each
// rule is tested alone.

#include <string>
#include <string_view>
#include <vector>

namespace lintaro {

// The title of a disk share: the last name of the path ("/srv/Data/" gives "Data"); the
// whole path when it names no folder below the root ("/" gives "/").
std::string TitleFromPath(std::string_view path);

// The folder that holds `path` ("/srv/a.txt" gives "/srv", "/a.txt" gives "/").
std::string FolderOfPath(std::string_view path);

// `folder`, a separator and `name`, with every doubled separator reduced to one, so that a
// folder that already ends in '/' gives no "//".
std::string JoinFolderAndName(std::string_view folder, std::string_view name);

// The number in the Port edit, read as the C library's decimal conversion does: leading white
// space and a sign allowed, conversion stops at the first non-digit, no digits give 0. Values
// past the range of long saturate instead of overflowing.
long PortNumberFromText(std::string_view text);

inline bool IsValidPort(long port) {
  return port >= 1 && port <= 65535;
}

// One node on the way from a selected share up to (not including) the root.
struct UrlStep {
  std::string title;
  bool isRealFile = false;
};

// The address of a share: "http://address/" on port 80, else "http://address:port/",
// followed by the titles from below the root down to the share, each percent-encoded as
// UTF-8 the way the listing pages write their links. Folders (virtual, real, or a path that
// vanished) end in "/"; a real file does not. `fromNodeToRoot` starts at the selected node
// and leaves out the root; empty for the root itself.
std::string BuildItemUrl(std::string_view address, unsigned port,
                         const std::vector<UrlStep>& fromNodeToRoot);

// Every byte but A-Z a-z 0-9 - . _ ~ as %XX.
std::string PercentEncodeSegment(std::string_view segment);

}  // namespace lintaro
