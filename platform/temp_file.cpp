#include "platform/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace lintaro {

UniqueFd OpenAnonymousTempFile(const std::string& folder) {
  UniqueFd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd) return fd;
  // Some file systems lack O_TMPFILE: a named file that is unlinked at once leaves nothing
  // behind even if the process dies.
  std::string pattern = folder + "/.lintaro-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd.Reset(mkostemp(name.data(), O_CLOEXEC));
  if (fd) ::unlink(name.data());
  return fd;
}

}  // namespace lintaro
