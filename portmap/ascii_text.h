#pragma once
// Byte-text helpers shared by the gateway code: the router's texts are 8-bit and compared
// without regard to ASCII case.

#include <cstddef>
#include <string_view>

namespace lintaro {

inline char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// The router's texts are C strings on the wire: whatever follows a NUL byte is not part of them.
inline std::string_view UpToFirstNul(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

// Reads a decimal number the way the C library's atoi family does: optional leading
// whitespace and sign, then digits up to the first other byte; no digits give 0. Values past
// the range of long are held at its ends instead of overflowing.
inline long ReadLeadingDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr long kLimit = 1L << 40;  // far beyond any port, status or length we accept
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value < kLimit) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace lintaro
