#pragma once
// Temporary files that vanish on their own when closed (Windows' delete-on-close).

#include <string>

#include "platform/unique_fd.h"

namespace lintaro {

// An unnamed read-write file in `folder`: O_TMPFILE, or where the file system lacks it,
// mkstemp followed at once by unlink. Invalid when neither works.
UniqueFd OpenAnonymousTempFile(const std::string& folder);

}  // namespace lintaro
