#include "platform/content_type.h"

#include <fstream>
#include <sstream>
#include <unordered_map>

namespace lintaro {
namespace {

using ExtensionTable = std::unordered_map<std::string, std::string>;

// The value buffer holds 39 characters and the terminating zero; a longer type does not
// fit and so counts as not registered.
constexpr size_t kMaxContentTypeLength = 39;

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// mime.types lines: "type ext1 ext2 ..."; '#' starts a comment. The first type listed for
// an extension wins.
ExtensionTable LoadTable(const std::string& file) {
  ExtensionTable table;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string type;
    if (!(words >> type)) continue;
    std::string extension;
    while (words >> extension) table.emplace(LowerAscii(extension), type);
  }
  return table;
}

std::string LookUp(std::string_view path, const ExtensionTable& table) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return std::string(kDefaultContentType);
  const std::string_view extension = path.substr(dot + 1);
  // The last dot lies in a folder name: the file itself has no extension.
  if (extension.find('/') != std::string_view::npos) return std::string(kDefaultContentType);
  const auto found = table.find(LowerAscii(extension));
  if (found == table.end() || found->second.size() > kMaxContentTypeLength) {
    return std::string(kDefaultContentType);
  }
  return found->second;
}

}  // namespace

std::string ContentTypeOf(std::string_view path) {
  static const ExtensionTable table = LoadTable("/etc/mime.types");
  return LookUp(path, table);
}

std::string ContentTypeOf(std::string_view path, const std::string& mimeTypesFile) {
  return LookUp(path, LoadTable(mimeTypesFile));
}

}  // namespace lintaro
