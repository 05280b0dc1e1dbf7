/*
 * Window-free helpers that turn a chosen path into a title and a parent folder, join a folder with
 * a name, read the Port edit's text as a number and form a share's address. Each is a pure
 * function over string views. BuildItemUrl percent-encodes every title with PercentEncodeSegment
 * and walks its steps from the selected node upward, putting each piece in front, so the title
 * nearest the root ends up first.
 */
#include "shell/share_rules.h"

#include <cctype>
#include <climits>

namespace lintaro {

namespace {

// A lone "/" survives because the loop needs more than one character: "/srv/Data//" gives
// "/srv/Data", but "/" stays "/".
std::string_view WithoutTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

std::string TitleFromPath(std::string_view path) {
  const std::string_view trimmed = WithoutTrailingSlashes(path);
  const size_t slash = trimmed.rfind('/');
  // With no separator, or when the trimmed text is only "/" (the slash is its last character), the
  // whole trimmed text is the title.
  if (slash == std::string_view::npos || slash + 1 == trimmed.size()) return std::string(trimmed);
  return std::string(trimmed.substr(slash + 1));
}

std::string FolderOfPath(std::string_view path) {
  const size_t slash = path.rfind('/');
  // A bare name has no folder and comes back unchanged; "/a.txt" has its only slash at index 0 and
  // so gives the root.
  if (slash == std::string_view::npos) return std::string(path);
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string JoinFolderAndName(std::string_view folder, std::string_view name) {
  std::string joined;
  joined.reserve(folder.size() + 1 + name.size());
  for (const std::string_view part : {folder, std::string_view("/"), name}) {
    for (const char c : part) {
      // A '/' that would follow another '/' is dropped, so "/" + "/" + "a.txt" gives "/a.txt", and
      // doubled separators inside the folder collapse too.
      if (c == '/' && !joined.empty() && joined.back() == '/') continue;
      joined.push_back(c);
    }
  }
  return joined;
}

long PortNumberFromText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // Once value is above (LONG_MAX - digit) / 10, multiplying by 10 would overflow, so the result
    // stays LONG_MAX for every remaining digit. Negating it afterwards is still in range.
    value = value > (LONG_MAX - digit) / 10 ? LONG_MAX : value * 10 + digit;
  }
  return negative ? -value : value;
}

std::string PercentEncodeSegment(std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : segment) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(ch);
    } else {
      out.push_back('%');
      // High nibble, then low nibble: '%' (0x25) gives "%25" and a space gives "%20".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::string BuildItemUrl(std::string_view address, unsigned port,
                         const std::vector<UrlStep>& fromNodeToRoot) {
  std::string url = "http://";
  url += address;
  if (port != 80) url += ":" + std::to_string(port);
  url += "/";
  std::string path;
  for (size_t i = 0; i < fromNodeToRoot.size(); ++i) {
    const UrlStep& step = fromNodeToRoot[i];
    // Only the first step, the selected node, can be a file without a trailing '/'. Every ancestor
    // is a folder and always gets one.
    const bool selected = i == 0;
    std::string piece = PercentEncodeSegment(step.title);
    if (!selected || !step.isRealFile) piece += "/";
    // Each piece is prepended. For {a.jpg as a file, Photos}, "a.jpg" goes in first and "Photos/"
    // is put before it, giving "Photos/a.jpg".
    path.insert(0, piece);
  }
  return url + path;
}

}  // namespace lintaro
