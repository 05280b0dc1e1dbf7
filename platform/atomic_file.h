#pragma once
// Replacing a file so that a reader sees the whole old file or the whole new one, never
// part of either, and a failed save (full disk, no permission) leaves the old file as it
// was and no temporary file behind.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace lintaro {

// Writes `bytes` to a temporary file in the folder of `path`, fsyncs it, gives it `mode`,
// renames it over `path` and fsyncs the folder. On failure `error` (when given) gets a
// short English text.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0600,
                         std::string* error = nullptr);

// Creates the folder and any missing parents with `mode` (existing ones are left as they
// are). True when the folder exists afterwards.
bool MakeFolders(const std::string& path, mode_t mode = 0700);

// The whole file, or false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace lintaro
