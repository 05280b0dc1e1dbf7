#include "catalogue/share_item.h"

#include "catalogue/path_segment.h"
#include "platform/file_info.h"
#include "platform/text.h"
#include "platform/url_decode.h"

namespace lintaro {
namespace {

std::optional<FileInfo> DiskEntryOf(const LintaroItem& item) {
  if (item.isVirtual != 0 || item.path.empty()) return std::nullopt;
  return LookUpFile(item.path);
}

// Joins with '/' and collapses doubled separators, so a folder path ending in '/' (such
// as "/") gives no "//".
std::string JoinPath(const std::string& folder, const std::string& name) {
  std::string joined = folder + "/" + name;
  std::string out;
  out.reserve(joined.size());
  for (const char c : joined) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  return out;
}

LintaroItem2* FindChildByTitle(LintaroItem2& item, std::string_view title) {
  for (const auto& child : item.children) {
    if (EqualsIgnoringAsciiCase(child->title, title)) return child.get();
  }
  return nullptr;
}

// A transient item for a disk entry below a real folder. It never allows uploads: only
// folders that the user added to the tree take them.
LintaroItem2* AddDiskEntry(LintaroItem2& folder, const std::string& name) {
  if (IsUnsafeSegment(name)) return nullptr;
  std::string candidate = JoinPath(folder.path, name);
  if (!LookUpFile(candidate)) return nullptr;
  auto entry = std::make_unique<LintaroItem2>();
  entry->title = name;
  entry->isVirtual = 0;
  entry->path = std::move(candidate);
  entry->shared = 1;
  entry->allowUpload = 0;
  return folder.AddChild(std::move(entry));
}

}  // namespace

LintaroItem2* LintaroItem2::AddChild(std::unique_ptr<LintaroItem2> child) {
  child->parent = this;
  children.push_back(std::move(child));
  return children.back().get();
}

bool IsRealFolder(const LintaroItem& item) {
  const auto info = DiskEntryOf(item);
  return info && info->isDirectory;
}

bool IsRealFile(const LintaroItem& item) {
  const auto info = DiskEntryOf(item);
  return info && !info->isDirectory;
}

bool IsShareChainOn(const LintaroItem2& item) {
  for (const LintaroItem2* at = &item; at != nullptr; at = at->parent) {
    if (at->shared == 0) return false;
  }
  return true;
}

LintaroItem2* ResolvePath(LintaroItem2& item, std::string_view path) {
  LintaroItem2* at = &item;
  for (;;) {
    const size_t start = path.find_first_not_of('/');
    if (start == std::string_view::npos) return at;
    path.remove_prefix(start);
    const size_t end = path.find('/');
    // Split before decoding, so that an encoded '/' stays inside its segment.
    const std::string name = UrlDecode(path.substr(0, end));
    path = end == std::string_view::npos ? std::string_view() : path.substr(end);

    // Stored children come first, so items kept below a real folder win over the disk.
    if (LintaroItem2* child = FindChildByTitle(*at, name)) {
      at = child;
    } else if (IsRealFolder(*at)) {
      at = AddDiskEntry(*at, name);
      if (at == nullptr) return nullptr;
    } else {
      return nullptr;
    }
  }
}

std::string GetUrlPath(const LintaroItem2& item) {
  std::string url;
  if (item.parent != nullptr) url = IsRealFile(item) ? item.title : item.title + "/";
  for (const LintaroItem2* at = item.parent; at != nullptr && at->parent != nullptr;
       at = at->parent) {
    url = at->title + "/" + url;
  }
  return "/" + url;
}

}  // namespace lintaro
