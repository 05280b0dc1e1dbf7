#pragma once
// The program's options in the per-user settings store: value names, sections, defaults,
// and the reading of the protected password.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/settings_store.h"

namespace lintaro {

inline constexpr std::string_view kSettingsSection = "Settings";
inline constexpr std::string_view kWorkspaceSection = "Workspace";

inline constexpr std::string_view kPortValue = "Port";          // string, decimal; default empty
inline constexpr std::string_view kPasswordValue = "Password";  // string, stored protected
inline constexpr std::string_view kMapPortValue = "MapPort";    // integer 0 or 1
inline constexpr int32_t kMapPortDefault = 1;
inline constexpr std::string_view kEnableThumbnailsValue = "EnableTN";  // integer 0 or 1
inline constexpr int32_t kEnableThumbnailsDefault = 0;
inline constexpr std::string_view kLastFolderValue = "LastFolder";    // folder path; default empty
inline constexpr std::string_view kAddFilesDirValue = "AddFilesDir";  // folder path; default empty
inline constexpr std::string_view kApplicationLookValue = "ApplicationLook";  // in "Workspace"
inline constexpr int32_t kApplicationLookDefault = 216;

struct PasswordSetting {
  enum class State {
    kNone,        // no password: the site is open
    kSet,         // `value` is the password, white space trimmed
    kUnreadable,  // stored protected but cannot be unprotected: refuse every request (401)
  };
  State state = State::kNone;
  std::string value;
};

// Reads "Password", unprotects it (a plain-text value is taken as it is) and trims white
// space at both ends. Empty after trimming gives kNone.
PasswordSetting ReadPasswordSetting(const SettingsStore& store);

// Stores the protected form of `plain`; an empty text stores an empty value.
// False when the value could not be protected or written (nothing is stored in clear).
bool WritePasswordSetting(SettingsStore& store, std::string_view plain);

// "EnableTN" is non-zero.
bool ReadEnableThumbnails(const SettingsStore& store);

// "MapPort" is non-zero (default on).
bool ReadMapPort(const SettingsStore& store);

// "ApplicationLook" in "Workspace" (default 216).
int32_t ReadApplicationLook(const SettingsStore& store);

}  // namespace lintaro
