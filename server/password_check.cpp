#include "server/password_check.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "platform/text.h"
#include "server/base64.h"

namespace lintaro {
namespace {

// The time taken depends only on the longer of the two lengths, never on where the texts first
// differ, so a client timing its guesses learns nothing about the stored password's contents.
bool EqualInConstantTime(std::string_view sent, std::string_view stored) {
  const size_t longer = std::max(sent.size(), stored.size());
  unsigned difference = sent.size() == stored.size() ? 0u : 1u;
  for (size_t i = 0; i < longer; ++i) {
    const auto a = static_cast<unsigned char>(i < sent.size() ? sent[i] : 0);
    const auto b = static_cast<unsigned char>(i < stored.size() ? stored[i] : 0);
    difference |= static_cast<unsigned>(a ^ b);
  }
  return difference == 0;
}

}  // namespace

bool CheckPassword(SocketClient& connection, std::string_view password) {
  const char* value = connection.GetHeader("Authorization");
  if (value == nullptr) return false;
  if (strncasecmp(value, "Basic ", 6) != 0) return false;
  const char* encoded = value + 6;
  while (*encoded == ' ' || *encoded == '\t') ++encoded;

  const std::optional<std::string> decoded = DecodeBase64(encoded);
  if (!decoded) return false;
  // Read as the NUL-terminated text a client means: a NUL ends it, the user name (before the
  // first colon) is not examined, and later colons belong to the password.
  const std::string_view text(decoded->c_str());
  const size_t colon = text.find(':');
  const std::string_view sent =
      colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
  // Read as UTF-8 the way the stored password was (what is not UTF-8 becomes U+FFFD); then
  // comparing bytes is comparing the characters exactly and with their letter case.
  return EqualInConstantTime(SanitizeUtf8(sent), password);
}

}  // namespace lintaro
