/*
 * Finds the per-user folders from environment variables, falling back to the password database and
 * fixed defaults. Nothing is cached: each function reads the environment on every call. ConfigHome
 * and DataHome build on HomeFolder. PicturesFolder reads user-dirs.dirs under ConfigHome and takes
 * a candidate folder only when LookUpFile reports a directory there.
 */
#include "platform/user_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/file_info.h"

namespace lintaro {
namespace {

// The freedesktop rules ignore relative values of these variables.
std::optional<std::string> AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  // Unset, empty and relative values all give none. For example, TMPDIR=tmp is ignored and "/tmp"
  // is used.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

bool IsFolder(const std::string& path) {
  const auto info = LookUpFile(path);
  return info && info->isDirectory;
}

// The value of XDG_PICTURES_DIR in user-dirs.dirs: a shell-quoted "$HOME/..." or
// absolute path. Empty when absent or unusable.
std::string PicturesFromUserDirs(const std::string& home) {
  std::ifstream file(ConfigHome() + "/user-dirs.dirs");
  std::string line;
  // If the file cannot be opened, the first getline fails and the result is empty. Only the first
  // XDG_PICTURES_DIR line counts: every path below returns.
  while (std::getline(file, line)) {
    const std::string key = "XDG_PICTURES_DIR=";
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    // An unquoted value is rejected outright.
    if (value.size() < 2 || value.front() != '"') return {};
    const size_t close = value.find('"', 1);
    if (close == std::string::npos) return {};
    value = value.substr(1, close - 1);
    std::string result;
    if (value.rfind("$HOME", 0) == 0) {
      // The five characters of "$HOME" are replaced by the home folder. With home "/home/u",
      // "$HOME/Bilder" becomes "/home/u/Bilder".
      result = home + value.substr(5);
    } else if (!value.empty() && value.front() == '/') {
      result = value;
    } else {
      return {};
    }
    // Backslash escapes the quote and itself in this file.
    std::string unescaped;
    for (size_t i = 0; i < result.size(); ++i) {
      // A backslash drops itself and keeps the next byte, so a\"b gives a"b and a\\b gives a\b. A
      // backslash at the very end is kept as it is.
      if (result[i] == '\\' && i + 1 < result.size()) ++i;
      unescaped += result[i];
    }
    // The file maps an unset folder to $HOME itself; that is not a pictures folder.
    if (unescaped == home || unescaped == home + "/") return {};
    return unescaped;
  }
  return {};
}

}  // namespace

std::string HomeFolder() {
  if (auto home = AbsoluteEnv("HOME")) return *home;
  // The strings of the entry are stored in this buffer. If it is too small, getpwuid_r fails and
  // the result falls back to "/".
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return "/";
}

std::string ConfigHome() {
  if (auto value = AbsoluteEnv("XDG_CONFIG_HOME")) return *value;
  return HomeFolder() + "/.config";
}

std::string DataHome() {
  if (auto value = AbsoluteEnv("XDG_DATA_HOME")) return *value;
  return HomeFolder() + "/.local/share";
}

std::string TempFolder() {
  if (auto value = AbsoluteEnv("TMPDIR")) return *value;
  return "/tmp";
}

std::string PicturesFolder() {
  const std::string home = HomeFolder();
  const std::string fromUserDirs = PicturesFromUserDirs(home);
  // A configured folder that does not exist falls through to ~/Pictures and then to home.
  if (!fromUserDirs.empty() && IsFolder(fromUserDirs)) return fromUserDirs;
  if (IsFolder(home + "/Pictures")) return home + "/Pictures";
  return home;
}

}  // namespace lintaro
