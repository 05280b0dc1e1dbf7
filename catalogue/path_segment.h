#pragma once
// Decoding of one segment of a request path, for the resolution of shares.

#include <string>
#include <string_view>

namespace lintaro {

// The percent-decoding that request texts get: bytes up to the first raw '&'; "%XY" gives
// the byte of the hexadecimal number XY (a '%' without two hexadecimal digits is kept as
// it is); '+' gives a space. The bytes are then read as UTF-8, invalid sequences becoming
// U+FFFD. The catalogue keeps its own copy so that it needs nothing of the server.
std::string DecodePathSegment(std::string_view segment);

// A decoded segment that must not be joined to a real folder's path: "." and "..", and
// any text holding '/', '\\' or a NUL byte, which could leave the shared folder or cut the
// path short.
bool IsUnsafeSegment(std::string_view decoded);

}  // namespace lintaro
