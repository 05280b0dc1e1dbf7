#pragma once
// One node of the share tree. Text ("wide strings" in the data file) is held as UTF-8 in
// std::string throughout the program; the data file converts to and from UTF-16.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lintaro {

class Archive;  // the data file's buffered reader or writer (data_file.h)

class LintaroItem {
 public:
  LintaroItem() = default;
  virtual ~LintaroItem() = default;

  // Reads or writes the five fields in this order, the order of the data file.
  virtual void Serialize(Archive& archive);

  std::string title;
  int32_t isVirtual = 1;
  std::string path;
  int32_t shared = 1;
  int32_t allowUpload = 0;
};

class LintaroItem2 : public LintaroItem {
 public:
  LintaroItem2() = default;
  ~LintaroItem2() override = default;

  // The base fields, then the children (count and records), depth first.
  void Serialize(Archive& archive) override;

  // Appends a child that this item owns and returns it.
  LintaroItem2* AddChild(std::unique_ptr<LintaroItem2> child);

  std::vector<std::unique_ptr<LintaroItem2>> children;
  LintaroItem2* parent = nullptr;
};

bool IsRealFolder(const LintaroItem& item);
bool IsRealFile(const LintaroItem& item);
bool IsShareChainOn(const LintaroItem2& item);

// The item that the still percent-encoded request path names below `item`, or nullptr.
// Transient items for disk entries are appended to the tree as the path is walked.
LintaroItem2* ResolvePath(LintaroItem2& item, std::string_view path);

// "/" for the root; "/A/B/" for folders; "/A/file.txt" for a real file. Titles raw (UTF-8).
std::string GetUrlPath(const LintaroItem2& item);

}  // namespace lintaro
