/*
 * Turns stat results into FileInfo records, for one path and for each entry of a folder. FromStat
 * is the single conversion behind both LookUpFile and ListDirectory, so both report a folder's
 * size as 0. ListDirectory holds its DIR handle through DirCloser, which closes it on every
 * return.
 */
#include "platform/file_info.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

namespace lintaro {
namespace {

FileInfo FromStat(const struct stat& st) {
  FileInfo info;
  info.isDirectory = S_ISDIR(st.st_mode);
  info.isRegularFile = S_ISREG(st.st_mode);
  // A folder's st_size depends on the file system, so it is reported as 0 instead.
  info.size = info.isDirectory ? 0 : static_cast<uint64_t>(st.st_size);
  info.lastWriteUnix = static_cast<int64_t>(st.st_mtim.tv_sec);
  info.lastWriteNanos = static_cast<uint32_t>(st.st_mtim.tv_nsec);
  return info;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

std::optional<FileInfo> LookUpFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FromStat(st);
}

bool ListDirectory(
    const std::string& folder,
    const std::function<void(const std::string& name, const FileInfo& info)>& visit) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return false;
  const int dirFd = dirfd(dir.get());
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // The first fstatat follows links; when that fails, as for a dangling link, the second stats
    // the link itself.
    if (fstatat(dirFd, entry->d_name, &st, 0) != 0 &&
        fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;  // vanished between readdir and stat
    }
    visit(name, FromStat(st));
  }
  return true;
}

bool IsHiddenName(std::string_view name) {
  return !name.empty() && name.front() == '.';
}

}  // namespace lintaro
