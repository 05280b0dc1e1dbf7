/*
 * Converts text between UTF-8, UTF-16 and Windows-1252, trims white space, and compares strings
 * ignoring ASCII case. DecodeUtf8 reads one code point and advances a byte position, and
 * AppendUtf8 writes one code point back as UTF-8. The conversions are loops over one or both of
 * these, so invalid input becomes U+FFFD in a single place. TrimWhiteSpace sanitises its input
 * first, so decoding it again never meets an invalid byte.
 */
#include "platform/text.h"

#include <array>
#include <cstdint>

namespace lintaro {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

// Decodes one code point at `pos` and advances past it. An invalid sequence gives one
// U+FFFD for its longest valid prefix (at least one byte), the way WHATWG decoders do, so
// that what follows a damaged byte is still read.
char32_t DecodeUtf8(std::string_view s, size_t& pos) {
  // The lead byte is consumed even when invalid, so every call advances at least one byte and the
  // callers' loops always end.
  const auto lead = static_cast<unsigned char>(s[pos++]);
  if (lead < 0x80) return lead;
  size_t needed = 0;
  char32_t value = 0;
  unsigned char low = 0x80;   // the valid range of the second byte, which excludes overlong
  unsigned char high = 0xBF;  // forms, surrogates and values past U+10FFFF
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1, value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2, value = lead & 0x0Fu;
    // Raising the low bound after E0 rules out overlong three-byte forms. For example, E0 80 AF
    // gives U+FFFD for E0 and leaves 80 to be read again.
    if (lead == 0xE0) low = 0xA0;
    // After ED, the bound 9F keeps out the encoded surrogates U+D800..U+DFFF.
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3, value = lead & 0x07u;
    // F0 needs at least 90 to rule out overlong four-byte forms, and F4 at most 8F so the value
    // stays at or below U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // C0, C1, F5..FF and a bare continuation byte land here, giving one U+FFFD for that single
    // byte.
    return kReplacement;
  }
  for (; needed > 0; --needed) {
    if (pos >= s.size()) return kReplacement;
    const auto c = static_cast<unsigned char>(s[pos]);
    // The offending byte is not consumed, so the next call starts a fresh sequence at it. E2 82
    // followed by z gives one U+FFFD and then z.
    if (c < low || c > high) return kReplacement;
    // Only the second byte has a narrowed range; later ones take any continuation byte.
    low = 0x80, high = 0xBF;
    value = (value << 6) | (c & 0x3Fu);
    ++pos;
  }
  return value;
}

// Encodes a value up to U+10FFFF in one to four bytes, for example U+20AC as E2 82 AC. Callers
// never pass a surrogate: DecodeUtf8 rejects them and Utf16ToUtf8 replaces them first.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decides the white-space set for TrimWhiteSpace; the range 0x09..0x0D covers tab, LF, VT, FF and
// CR.
bool IsWideWhiteSpace(char32_t c) {
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return true;
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      // U+200B, just past this range, is not white space.
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // A UTF-16 string never has more units than the UTF-8 input has bytes, so this reserve is always
  // enough.
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t c = DecodeUtf8(utf8, pos);
    // Code points above U+FFFF become a surrogate pair. U+1F600 less 0x10000 is 0xF600; its top
    // ten bits, 0x3D, give D83D and its low ten bits, 0x200, give DE00.
    if (c >= 0x10000) {
      const char32_t v = c - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  // This is only a starting size, since each unit may take up to three bytes.
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    // A high surrogate pairs only with a low one directly after it. Otherwise it, or a lone low
    // one, becomes U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00u);
      ++i;
    } else if (IsSurrogate(c)) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string SanitizeUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Decoding and re-encoding rewrites each valid sequence byte for byte and each invalid run as
  // the three bytes of U+FFFD.
  for (size_t pos = 0; pos < bytes.size();) AppendUtf8(out, DecodeUtf8(bytes, pos));
  return out;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  // 0x80..0x9F; zero marks the five undefined bytes, which keep their C1 value.
  static constexpr std::array<char16_t, 32> kHighControls = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    char32_t c = b;
    // Bytes outside 0x80..0x9F equal their Unicode value. Inside that range, a nonzero table entry
    // gives the mapped character and a zero keeps the byte's own value.
    if (b >= 0x80 && b <= 0x9F && kHighControls[b - 0x80] != 0) c = kHighControls[b - 0x80];
    AppendUtf8(out, c);
  }
  return out;
}

std::string TrimWhiteSpace(std::string_view text) {
  // Sanitised first, so the positions found below index the returned bytes and no decode meets an
  // invalid sequence.
  const std::string clean = SanitizeUtf8(text);
  std::string_view view(clean);
  size_t begin = 0;
  while (begin < view.size()) {
    size_t next = begin;
    // Decodes into a copy of the position, so begin moves only past white space and stops at the
    // first other character.
    if (!IsWideWhiteSpace(DecodeUtf8(view, next))) break;
    begin = next;
  }
  size_t end = begin;
  for (size_t pos = begin; pos < view.size();) {
    // end follows the position after the last character that is not white space. For "  two words
    // " begin is 2 and end is 11, keeping "two words". Text that is all white space leaves end at
    // begin and gives an empty string.
    if (!IsWideWhiteSpace(DecodeUtf8(view, pos))) end = pos;
  }
  return std::string(view.substr(begin, end - begin));
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Strings of different lengths never match. Otherwise bytes are compared in pairs, so multi-byte
  // UTF-8 must match exactly.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace lintaro
