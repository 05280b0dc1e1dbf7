#pragma once
// What the program asks of a disk entry: folder or not, size, time of last write.
// Windows' attribute and directory search calls map onto stat and readdir here.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lintaro {

struct FileInfo {
  bool isDirectory = false;
  bool isRegularFile = false;  // false for folders, devices, pipes and sockets
  uint64_t size = 0;           // bytes; 0 for folders
  int64_t lastWriteUnix = 0;   // seconds since 1970-01-01 UTC
  uint32_t lastWriteNanos = 0;
};

// stat() of the path, following symbolic links; nullopt when the entry cannot be read.
std::optional<FileInfo> LookUpFile(const std::string& path);

// Calls `visit` for every entry of the folder in the order readdir gives them (no sorting),
// skipping "." and "..". An entry that stat() cannot follow (a dangling link) is reported
// with the link's own information. False when the folder cannot be opened.
bool ListDirectory(const std::string& folder,
                   const std::function<void(const std::string& name, const FileInfo& info)>& visit);

// The Linux stand-in for the hidden attribute: the name starts with '.'.
bool IsHiddenName(std::string_view name);

}  // namespace lintaro
