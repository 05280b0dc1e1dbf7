// The share data file's reader: any bytes either parse or are refused, and a tree that parsed
// writes back to bytes that parse to the same tree.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "catalogue/data_file.h"
#include "catalogue/share_item.h"

namespace {

bool SameTree(const lintaro::LintaroItem2& a, const lintaro::LintaroItem2& b) {
  if (a.title != b.title || a.isVirtual != b.isVirtual || a.path != b.path ||
      a.shared != b.shared || a.allowUpload != b.allowUpload ||
      a.children.size() != b.children.size()) {
    return false;
  }
  for (size_t i = 0; i < a.children.size(); ++i) {
    if (!SameTree(*a.children[i], *b.children[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  lintaro::LintaroItem2 root;
  if (!lintaro::ParseTree(bytes, root)) return 0;
  const std::vector<char> written = lintaro::SerializeTree(root);
  lintaro::LintaroItem2 again;
  if (!lintaro::ParseTree(std::string_view(written.data(), written.size()), again)) {
    __builtin_trap();
  }
  if (!SameTree(root, again)) __builtin_trap();
  return 0;
}
