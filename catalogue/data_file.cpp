/*
 * Loads and stores the share tree, from and to the data file or bytes in memory. Loading goes
 * through LintaroItem2::Serialize, which reads a record's five fields, its child count and then
 * each child in turn, with RecordScope bounding the depth. Storing a const tree goes through
 * StoreSubtree, which writes the same bytes. The file reader accepts only a regular file, retries
 * the open, and turns any DataFileError into false. The writer builds every byte in memory before
 * one atomic replacement of the file.
 */
#include "catalogue/data_file.h"

#include <fcntl.h>

#include <chrono>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/file_info.h"
#include "platform/unique_fd.h"
#include "platform/user_paths.h"

namespace lintaro {
namespace {

constexpr int kOpenTries = 3;
constexpr auto kRetryPause = std::chrono::milliseconds(100);

// Drops each '/' that follows another, so "a//b///c" becomes "a/b/c".
std::string CollapseSlashes(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (const char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  return out;
}

// Same fields, same order as LintaroItem::Serialize reads them.
void StoreFields(const LintaroItem& item, Archive& archive) {
  archive.WriteString(item.title);
  archive.WriteInt32(item.isVirtual);
  archive.WriteString(item.path);
  archive.WriteInt32(item.shared);
  archive.WriteInt32(item.allowUpload);
}

// Serialize is non-const, so a const tree is written here instead, with the same bytes and the
// same depth bound: a tree too deep to read back also fails to write.
void StoreSubtree(const LintaroItem2& item, Archive& archive) {
  archive.EnterRecord();
  StoreFields(item, archive);
  archive.WriteInt32(static_cast<int32_t>(item.children.size()));
  for (const auto& child : item.children) StoreSubtree(*child, archive);
  archive.LeaveRecord();
}

// Keeps the archive's nesting count right on every way out of a record.
class RecordScope {
 public:
  // The destructor leaves the record on a normal return and when a child's read throws.
  explicit RecordScope(Archive& archive) : archive_(archive) { archive_.EnterRecord(); }
  ~RecordScope() { archive_.LeaveRecord(); }
  RecordScope(const RecordScope&) = delete;
  RecordScope& operator=(const RecordScope&) = delete;

 private:
  Archive& archive_;
};

}  // namespace

void LintaroItem::Serialize(Archive& archive) {
  if (archive.IsStoring()) {
    StoreFields(*this, archive);
    return;
  }
  title = archive.ReadString();
  isVirtual = archive.ReadInt32();
  path = archive.ReadString();
  shared = archive.ReadInt32();
  allowUpload = archive.ReadInt32();
}

void LintaroItem2::Serialize(Archive& archive) {
  RecordScope scope(archive);
  LintaroItem::Serialize(archive);
  if (archive.IsStoring()) {
    archive.WriteInt32(static_cast<int32_t>(children.size()));
    for (const auto& child : children) child->Serialize(archive);
    return;
  }
  // Loading replaces whatever children the item already had.
  children.clear();
  // A negative count runs the loop zero times and reads no children.
  const int32_t count = archive.ReadInt32();
  // Children are made one at a time as their records are read, so a damaged count ends
  // at the end of the bytes instead of reserving room for it.
  for (int32_t i = 0; i < count; ++i) {
    AddChild(std::make_unique<LintaroItem2>())->Serialize(archive);
  }
}

std::string DataFilePath() {
  // A DataHome() of "/d/" gives "/d/Lintaro/Lintaro.dat".
  return CollapseSlashes(DataHome() + "/Lintaro/Lintaro.dat");
}

bool ReadShareDataFile(LintaroItem2& root) {
  return ReadShareDataFile(root, DataFilePath());
}

bool ReadShareDataFile(LintaroItem2& root, const std::string& path) {
  const auto info = LookUpFile(path);
  // Only a regular file: a folder is refused, and a pipe or device would block the open.
  if (!info || !info->isRegularFile) return false;
  UniqueFd fd;
  for (int attempt = 0; attempt < kOpenTries && !fd; ++attempt) {
    fd.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // Each failed try, the last included, is followed by a 100 ms pause, so a file that never
    // opens costs about 300 ms.
    if (!fd) std::this_thread::sleep_for(kRetryPause);
  }
  if (!fd) return false;
  try {
    Archive archive = Archive::LoadingFromFile(fd.Get());
    // Bytes after the root's subtree are not checked, so trailing data is accepted.
    root.Serialize(archive);
  } catch (const DataFileError&) {
    return false;
  }
  return true;
}

std::vector<char> SerializeTree(const LintaroItem2& root) {
  Archive archive = Archive::StoringToMemory();
  StoreSubtree(root, archive);
  return archive.TakeBytes();
}

bool ParseTree(std::string_view bytes, LintaroItem2& root) {
  try {
    Archive archive = Archive::LoadingFrom(bytes);
    root.Serialize(archive);
  } catch (const DataFileError&) {
    return false;
  }
  return true;
}

bool WriteShareDataFile(const LintaroItem2& root, const std::string& path) {
  std::vector<char> bytes;
  try {
    bytes = SerializeTree(root);
  } catch (const DataFileError&) {
    return false;  // nested deeper than any reader would accept
  }
  const size_t slash = path.rfind('/');
  // `slash > 0` skips making a folder for a path such as "/Lintaro.dat"; a path with no '/' is
  // written in the current folder.
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), 0700)) {
    return false;
  }
  return WriteFileAtomically(path, std::string_view(bytes.data(), bytes.size()), 0600);
}

std::unique_ptr<LintaroItem2> DefaultShareTree() {
  auto root = std::make_unique<LintaroItem2>();
  // The other fields keep LintaroItem's defaults, so the root is virtual and shared, with uploads
  // off.
  root->title = "Home";
  return root;
}

}  // namespace lintaro
