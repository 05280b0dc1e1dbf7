/*
 * Decodes base64 text one group of four characters at a time, with SextetValue turning each
 * character into its six-bit value and DecodeBase64 joining the values into bytes.
 */
#include "server/base64.h"

namespace lintaro {
namespace {

// Value of one character of the alphabet; '=' counts as 0 wherever the caller accepts it.
std::optional<unsigned> SextetValue(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0' + 52);
  if (c == '+') return 62u;
  if (c == '/') return 63u;
  if (c == '=') return 0u;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> DecodeBase64(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  // Only whole groups are read; for six characters the loop runs once.
  for (size_t group = 0; group + 4 <= text.size(); group += 4) {
    const std::string_view g = text.substr(group, 4);
    for (char c : g) {
      // This check runs before the '=' skip, so a high byte rejects even a group starting with
      // '='.
      if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    }
    if (g[0] == '=') continue;
    unsigned v[4];
    for (size_t i = 0; i < 4; ++i) {
      const auto value = SextetValue(g[i]);
      if (!value) return std::nullopt;
      v[i] = *value;
    }
    // For "TWFu" the values 19, 22, 5, 46 give 77, 353&0xFF=97 and 366&0xFF=110, that is "Man".
    out.push_back(static_cast<char>((v[0] * 4 + v[1] / 16) & 0xFF));
    if (g[2] == '=') continue;
    out.push_back(static_cast<char>((v[1] * 16 + v[2] / 4) & 0xFF));
    if (g[3] == '=') continue;
    out.push_back(static_cast<char>((v[2] * 64 + v[3]) & 0xFF));
  }
  return out;
}

}  // namespace lintaro
