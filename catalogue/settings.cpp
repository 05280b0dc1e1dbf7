/*
 * Reads and writes program settings in the store, unprotecting the password and turning integer
 * flags into booleans.
 */
#include "catalogue/settings.h"

#include "platform/secret_box.h"
#include "platform/text.h"

namespace lintaro {

PasswordSetting ReadPasswordSetting(const SettingsStore& store) {
  const std::string stored = store.ReadString(kSettingsSection, kPasswordValue);
  std::string plain = stored;
  // A stored value not in protected form is taken as plain text.
  if (IsProtected(stored)) {
    auto opened = Unprotect(stored);
    // A password that exists but cannot be read must not open the site.
    if (!opened) return {PasswordSetting::State::kUnreadable, {}};
    plain = std::move(*opened);
  }
  std::string trimmed = TrimWhiteSpace(plain);
  // A password of only white space counts as none.
  if (trimmed.empty()) return {};
  return {PasswordSetting::State::kSet, std::move(trimmed)};
}

bool WritePasswordSetting(SettingsStore& store, std::string_view plain) {
  // An empty password is stored unprotected, so reading it gives kNone.
  if (plain.empty()) return store.WriteString(kSettingsSection, kPasswordValue, "");
  const std::string sealed = Protect(plain);
  // An empty sealed value is taken as a failure, and nothing is written.
  if (sealed.empty()) return false;
  return store.WriteString(kSettingsSection, kPasswordValue, sealed);
}

bool ReadEnableThumbnails(const SettingsStore& store) {
  // Any non-zero value turns the option on, not just 1.
  return store.ReadInt(kSettingsSection, kEnableThumbnailsValue, kEnableThumbnailsDefault) != 0;
}

bool ReadMapPort(const SettingsStore& store) {
  return store.ReadInt(kSettingsSection, kMapPortValue, kMapPortDefault) != 0;
}

int32_t ReadApplicationLook(const SettingsStore& store) {
  return store.ReadInt(kWorkspaceSection, kApplicationLookValue, kApplicationLookDefault);
}

}  // namespace lintaro
