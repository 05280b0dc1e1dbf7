#include "server/upload_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace lintaro {
namespace {

constexpr int kNameAttempts = 16;

// A name that listing pages leave out (it starts with a dot) and that no visitor's file is
// likely to have.
std::string FreshHiddenName() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  char name[48];
  std::snprintf(name, sizeof name, ".lintaro-upload-%016llx",
                static_cast<unsigned long long>(generator()));
  return name;
}

}  // namespace

PendingFolderFile::PendingFolderFile(UniqueFd folder, UniqueFd file, std::string hiddenName)
    : folder_(std::move(folder)), file_(std::move(file)), hiddenName_(std::move(hiddenName)) {}

PendingFolderFile::~PendingFolderFile() {
  if (folder_ && !hiddenName_.empty()) unlinkat(folder_.Get(), hiddenName_.c_str(), 0);
}

std::optional<PendingFolderFile> PendingFolderFile::Create(const std::string& folder) {
  UniqueFd directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory) return std::nullopt;
  // 0666 under the umask: the mode any new file of the user gets.
  UniqueFd file(openat(directory.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
  if (file) return PendingFolderFile(std::move(directory), std::move(file), {});
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return std::nullopt;

  // File systems without unnamed files: a hidden named one, removed again unless committed.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = FreshHiddenName();
    UniqueFd named(openat(directory.Get(), name.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (named) return PendingFolderFile(std::move(directory), std::move(named), std::move(name));
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

bool PendingFolderFile::GiveHiddenName() {
  char procPath[64];
  std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", file_.Get());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = FreshHiddenName();
    int linked = linkat(AT_FDCWD, procPath, folder_.Get(), name.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc, linking the descriptor itself works where the process may do so.
    if (linked != 0 && errno == ENOENT) {
      linked = linkat(file_.Get(), "", folder_.Get(), name.c_str(), AT_EMPTY_PATH);
    }
    if (linked == 0) {
      hiddenName_ = std::move(name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool PendingFolderFile::Commit(const std::string& name) {
  if (!folder_ || !file_) return false;
  // The data must be on disk before the name is: after a crash the name then gives either
  // the old file or the whole new one.
  if (fdatasync(file_.Get()) != 0) return false;
  if (hiddenName_.empty() && !GiveHiddenName()) return false;
  if (renameat(folder_.Get(), hiddenName_.c_str(), folder_.Get(), name.c_str()) != 0) {
    return false;
  }
  hiddenName_.clear();
  fsync(folder_.Get());
  return true;
}

}  // namespace lintaro
