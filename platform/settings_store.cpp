/*
 * Implements SettingsStore over an INI text file that is read afresh on every call. ParseLines
 * splits the file into Line records and keeps each raw text, so a rewrite reproduces comments,
 * blank lines and unrecognised lines unchanged. Reads go through FindValue, which matches section
 * and value names without regard to ASCII case and returns the first match. WriteString reads the
 * file, edits the line list and writes it back atomically while holding WriteLock.
 */
#include "platform/settings_store.h"

#include <charconv>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/text.h"
#include "platform/user_paths.h"

namespace lintaro {
namespace {

// Writers of one process take turns, so that two threads changing different values both
// see their change survive the other's rewrite of the file.
std::mutex& WriteLock() {
  static std::mutex lock;
  return lock;
}

// Escapes what would change the meaning of an INI line: the escape itself, line breaks,
// the separator and the section brackets (and ';' and '#', which some readers take as a
// comment start).
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Example: "a=b" is stored as "a\=b", and a newline is stored as the two characters "\n".
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\0':
        out += "\\0";
        break;
      case '=':
      case '[':
      case ']':
      case ';':
      case '#':
        out += '\\';
        out += c;
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the end is kept as it is, so "x\" reads back as "x\".
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    // Any other escaped character stands for itself, so "\=" gives "=" and "\\" gives "\".
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == '0' ? '\0' : next;
  }
  return out;
}

// Position of the first '=' that is not escaped, or npos.
size_t FindSeparator(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\') {
      // Skips the escaped character, so "a\=b=c" splits at the second '='.
      ++i;
    } else if (line[i] == '=') {
      return i;
    }
  }
  return std::string_view::npos;
}

// One line of the file as read: a section header, a value, or anything else (kept as is).
struct Line {
  std::string text;
  std::optional<std::string> section;  // set for "[name]"
  std::optional<std::string> name;     // set for "name=value"
  std::string value;
};

std::vector<Line> ParseLines(const std::string& bytes) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    Line line;
    line.text = bytes.substr(start, end - start);
    std::string_view view = line.text;
    // The '\r' of a CRLF line is left out of parsing but stays in text, so the rewrite keeps it.
    if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
    if (!view.empty() && view.front() == '[' && view.back() == ']') {
      line.section = Unescape(view.substr(1, view.size() - 2));
    } else if (const size_t eq = FindSeparator(view); eq != std::string_view::npos) {
      line.name = Unescape(view.substr(0, eq));
      line.value = Unescape(view.substr(eq + 1));
    }
    lines.push_back(std::move(line));
    // A last line without '\n' is still read, and a final '\n' adds no empty Line: "a\n" gives one
    // line, "a\n\n" gives two.
    start = end + 1;
  }
  return lines;
}

std::optional<std::string> FindValue(const std::string& filePath, std::string_view section,
                                     std::string_view name) {
  std::string bytes;
  if (!ReadWholeFile(filePath, bytes)) return std::nullopt;
  bool inSection = false;
  for (const Line& line : ParseLines(bytes)) {
    if (line.section) {
      // Every header resets inSection, so a name is looked for only under headers that match; a
      // section that appears twice is searched in both places, and the first match wins.
      inSection = EqualsIgnoringAsciiCase(*line.section, section);
    } else if (inSection && line.name && EqualsIgnoringAsciiCase(*line.name, name)) {
      return line.value;
    }
  }
  return std::nullopt;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // A path with no '/' lies in the current folder.
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

SettingsStore::SettingsStore(std::string filePath) : filePath_(std::move(filePath)) {}

SettingsStore SettingsStore::ForUser() {
  return SettingsStore(ConfigHome() + "/BRANTHOLMEN/Lintaro.conf");
}

std::string SettingsStore::ReadString(std::string_view section, std::string_view name,
                                      std::string_view defaultValue) const {
  if (auto value = FindValue(filePath_, section, name)) return *value;
  return std::string(defaultValue);
}

int32_t SettingsStore::ReadInt(std::string_view section, std::string_view name,
                               int32_t defaultValue) const {
  const auto value = FindValue(filePath_, section, name);
  if (!value) return defaultValue;
  int32_t number = 0;
  const char* end = value->data() + value->size();
  // from_chars accepts a leading '-' but not '+' or spaces, and an out-of-range number sets ec;
  // ptr != end rejects trailing text such as "12x".
  const auto [ptr, ec] = std::from_chars(value->data(), end, number);
  if (ec != std::errc() || ptr != end) return defaultValue;
  return number;
}

bool SettingsStore::WriteString(std::string_view section, std::string_view name,
                                std::string_view value) {
  std::lock_guard<std::mutex> guard(WriteLock());
  std::string bytes;
  // The result is ignored because a missing file is treated as an empty store.
  ReadWholeFile(filePath_, bytes);  // a missing file is an empty store
  std::vector<Line> lines = ParseLines(bytes);
  const std::string newLine = Escape(name) + "=" + Escape(value);

  bool inSection = false;
  // sectionEnd points just past the header, or past the last non-empty line of the matching
  // section, so a new value goes in before the blank lines that come before the next section: in
  // "[a]", "x=1", "", "[b]" it is 2, and the value is inserted ahead of the blank line.
  std::optional<size_t> sectionEnd;  // where a new value of the section goes
  bool replaced = false;
  // The loop stops at the first replacement; any later line with the same name is left unchanged.
  for (size_t i = 0; i < lines.size() && !replaced; ++i) {
    if (lines[i].section) {
      inSection = EqualsIgnoringAsciiCase(*lines[i].section, section);
      if (inSection) sectionEnd = i + 1;
    } else if (inSection) {
      if (lines[i].name && EqualsIgnoringAsciiCase(*lines[i].name, name)) {
        // Only text is changed, because only text is written out.
        lines[i].text = newLine;
        replaced = true;
      } else if (!lines[i].text.empty()) {
        sectionEnd = i + 1;
      }
    }
  }
  if (!replaced) {
    Line line;
    line.text = newLine;
    if (sectionEnd) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*sectionEnd), std::move(line));
    } else {
      // A blank line separates the new section from earlier content, unless the file already ends
      // with a blank line.
      if (!lines.empty() && !lines.back().text.empty()) lines.push_back(Line{});
      Line header;
      header.text = "[" + Escape(section) + "]";
      lines.push_back(std::move(header));
      lines.push_back(std::move(line));
    }
  }
  std::string out;
  // Every line, including the last, gets '\n'; kept CRLF lines keep their '\r' inside text.
  for (const Line& line : lines) out += line.text + "\n";
  if (!MakeFolders(FolderOf(filePath_), 0700)) return false;
  return WriteFileAtomically(filePath_, out, 0600);
}

bool SettingsStore::WriteInt(std::string_view section, std::string_view name, int32_t value) {
  // to_string gives the plain decimal text that ReadInt's from_chars reads back.
  return WriteString(section, name, std::to_string(value));
}

}  // namespace lintaro
