#pragma once
// Text conversions. The program holds text as UTF-8 in std::string; the data file keeps
// UTF-16 (and, when read, may hold 8-bit Windows-1252 strings). None of these throws:
// what cannot be converted becomes U+FFFD, as the platform's converters do.

#include <string>
#include <string_view>

namespace lintaro {

// UTF-8 to UTF-16; every invalid or overlong sequence and every encoded surrogate gives
// one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

// UTF-16 to UTF-8; an unpaired surrogate gives U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// Valid UTF-8 unchanged; every invalid sequence replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view bytes);

// Windows-1252 (the code page chosen for 8-bit strings) to UTF-8. The five bytes that the
// code page leaves undefined map to the C1 controls of the same value.
std::string Cp1252ToUtf8(std::string_view bytes);

// Removes white space at both ends, as the wide-character test sees it: ASCII white space
// (tab, LF, VT, FF, CR, space), U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029,
// U+202F, U+205F and U+3000. Invalid UTF-8 is first replaced.
std::string TrimWhiteSpace(std::string_view text);

// Equal when the letters A to Z are folded to lower case; every other byte must match.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace lintaro
