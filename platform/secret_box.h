#pragma once
// Per-user protection of a secret at rest (the stand-in for Windows' per-user data
// protection): libsodium secretbox under a random key kept in
// DataHome()/Lintaro/secret.key (0600, folder 0700), created at the first Protect.

#include <optional>
#include <string>
#include <string_view>

namespace lintaro {

inline constexpr std::string_view kProtectedPrefix = "sodium:";

// "sodium:" + base64(nonce + cipher text). Empty when no key could be made or read.
std::string Protect(std::string_view plain);

// The plain text of a protected value; nullopt when the key is missing or wrong or the
// value is damaged. Never creates a key.
std::optional<std::string> Unprotect(std::string_view stored);

// True when the value carries the marker prefix (it was stored protected).
bool IsProtected(std::string_view stored);

// DataHome()/Lintaro/secret.key
std::string SecretKeyPath();

}  // namespace lintaro
