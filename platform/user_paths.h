#pragma once
// The per-user folders that Windows gives through its shell, found the freedesktop way.
// Each call reads the environment afresh, so a test (or a caller) that changes
// XDG_CONFIG_HOME, XDG_DATA_HOME, TMPDIR or HOME sees the change at once.

#include <string>

namespace lintaro {

// The user's home: $HOME, else the password database's entry, else "/".
std::string HomeFolder();

// $XDG_CONFIG_HOME when set to an absolute path, else ~/.config.
std::string ConfigHome();

// $XDG_DATA_HOME when set to an absolute path, else ~/.local/share.
std::string DataHome();

// $TMPDIR when set to an absolute path, else /tmp.
std::string TempFolder();

// XDG_PICTURES_DIR from $XDG_CONFIG_HOME/user-dirs.dirs when it names an existing folder,
// else ~/Pictures when it exists, else the home folder.
std::string PicturesFolder();

}  // namespace lintaro
