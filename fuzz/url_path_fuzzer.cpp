// Request paths against a small share tree on disk: percent-decoding and resolution must never
// give an item outside the shared folders, however the path is encoded.
//
//   /pub/      real folder <tmp>/pub (with a.txt and sub/b.txt)
//   /v/f.txt   real file <tmp>/f.txt inside a virtual folder
//   <tmp>/secret.txt lies beside the shared folder and must never resolve.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "catalogue/share_item.h"
#include "server/socket_client.h"

namespace {

struct Fixture {
  std::string folder;
  std::string pub;
  std::string file;

  Fixture() {
    std::string pattern = std::filesystem::temp_directory_path() / "lintaro-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    pub = folder + "/pub";
    file = folder + "/f.txt";
    std::filesystem::create_directories(pub + "/sub");
    std::ofstream(pub + "/a.txt") << "a";
    std::ofstream(pub + "/sub/b.txt") << "b";
    std::ofstream(file) << "f";
    std::ofstream(folder + "/secret.txt") << "secret";
  }
  ~Fixture() { std::filesystem::remove_all(folder); }

  std::unique_ptr<lintaro::LintaroItem2> Tree() const {
    auto root = std::make_unique<lintaro::LintaroItem2>();
    root->title = "Home";
    auto pubItem = std::make_unique<lintaro::LintaroItem2>();
    pubItem->title = "pub";
    pubItem->isVirtual = 0;
    pubItem->path = pub;
    root->AddChild(std::move(pubItem));
    auto virtualItem = std::make_unique<lintaro::LintaroItem2>();
    virtualItem->title = "v";
    auto fileItem = std::make_unique<lintaro::LintaroItem2>();
    fileItem->title = "f.txt";
    fileItem->isVirtual = 0;
    fileItem->path = file;
    virtualItem->AddChild(std::move(fileItem));
    root->AddChild(std::move(virtualItem));
    return root;
  }
};

bool Inside(const std::string& path, const std::string& folder) {
  if (path == folder) return true;
  if (path.compare(0, folder.size() + 1, folder + "/") != 0) return false;
  // No segment of what follows may step out again.
  const std::string rest = path.substr(folder.size());
  return rest.find("/../") == std::string::npos && !rest.ends_with("/..") &&
         rest.find("/./") == std::string::npos && !rest.ends_with("/.") &&
         rest.find('\0') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Fixture fixture;
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  (void)lintaro::UrlDecode(path);

  // The server hands ResolvePath the zero-terminated target: nothing after a NUL.
  const std::string target(path.substr(0, path.find('\0')));
  auto root = fixture.Tree();
  const lintaro::LintaroItem2* item = lintaro::ResolvePath(*root, target);
  if (item == nullptr || item->isVirtual != 0) return 0;
  if (!Inside(item->path, fixture.pub) && item->path != fixture.file) __builtin_trap();
  (void)lintaro::GetUrlPath(*item);
  return 0;
}
