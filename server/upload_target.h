#pragma once
// The stored file of an upload, written so that it replaces a file of the same name only
// once it is complete: a failed or cut upload leaves the old file as it was and no partial
// file, and a download running meanwhile reads the whole old file.

#include <optional>
#include <string>

#include "platform/unique_fd.h"

namespace lintaro {

class PendingFolderFile {
 public:
  // A new, still nameless file in `folder`; nothing when the folder cannot take one.
  static std::optional<PendingFolderFile> Create(const std::string& folder);

  PendingFolderFile(PendingFolderFile&&) noexcept = default;
  PendingFolderFile& operator=(PendingFolderFile&&) noexcept = default;
  ~PendingFolderFile();

  int Fd() const { return file_.Get(); }

  // Flushes the contents to disk and gives the file `name` in the folder, replacing what had
  // that name in one step. False when that fails; the old file is then untouched.
  bool Commit(const std::string& name);

 private:
  PendingFolderFile(UniqueFd folder, UniqueFd file, std::string hiddenName);
  // Links the nameless file into the folder under a fresh hidden name.
  bool GiveHiddenName();

  UniqueFd folder_;
  UniqueFd file_;
  // The file's temporary name in the folder while it has one; removed unless committed.
  std::string hiddenName_;
};

}  // namespace lintaro
