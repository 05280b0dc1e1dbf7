/*
 * Wraps POSIX calls to replace a file's contents in one step, create a chain of folders and read a
 * whole file. The replacement writes into a uniquely named temporary file beside the target, then
 * syncs, closes and renames it over the target. Each failing step deletes the temporary file and
 * reports itself with strerror text.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/unique_fd.h"

namespace lintaro {
namespace {

// "a/b" gives "a", "b" gives "." and "/b" gives "/".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool Fail(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
  return false;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode,
                         std::string* error) {
  const std::string folder = FolderOf(path);
  // Keeping the temporary file in the target's folder makes rename replace the target in one step
  // on the same file system; mkostemp rewrites the X characters, hence the mutable NUL-terminated
  // copy.
  std::string pattern = path + ".tmp-XXXXXX";
  std::vector<char> tempName(pattern.begin(), pattern.end());
  tempName.push_back('\0');
  UniqueFd fd(mkostemp(tempName.data(), O_CLOEXEC));
  if (!fd) return Fail(error, "cannot create a temporary file in " + folder);
  // From here on every failure removes the temporary file, so nothing is left behind.
  auto abandon = [&](const std::string& what) {
    // errno is kept across unlink so the message reports the failed step, not the cleanup.
    const int saved = errno;
    ::unlink(tempName.data());
    errno = saved;
    return Fail(error, what);
  };
  if (::fchmod(fd.Get(), mode) != 0) return abandon("cannot set the mode");
  if (!WriteAll(fd.Get(), bytes)) return abandon("cannot write " + path);
  if (::fsync(fd.Get()) != 0) return abandon("cannot flush " + path);
  // Release makes this the only close, and its result is checked because a close error can report
  // a failed write.
  if (::close(fd.Release()) != 0) return abandon("cannot close " + path);
  if (::rename(tempName.data(), path.c_str()) != 0) return abandon("cannot replace " + path);
  // The rename itself reaches the disk only with the folder's entry.
  UniqueFd dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A failure to open or sync the folder is not reported, since the target has already been
  // replaced.
  if (dirFd) ::fsync(dirFd.Get());
  return true;
}

bool MakeFolders(const std::string& path, mode_t mode) {
  if (path.empty()) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::string parent = FolderOf(path);
  // Recursion stops at "/" or ".", each its own parent. EEXIST is tolerated in case the folder
  // appears meanwhile, and the final stat confirms a folder stands there.
  if (parent != path && !MakeFolders(parent, mode)) return false;
  if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  // The string is cleared only after the open succeeds; a read error leaves it holding the bytes
  // read so far.
  bytes.clear();
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace lintaro
