#pragma once
// Decoding of one segment of a request path, for the resolution of shares.

#include <string>
#include <string_view>

namespace lintaro {

// The decoding that request texts get (the server's UrlDecode does the same; this copy
// keeps the catalogue free of the server): bytes up to the first raw '&'; "%XY" gives the
// byte of the hexadecimal number XY, a '%' without two hexadecimal digits stands for
// itself, except that one cut by the end with one digit gives that digit's value; '+' gives
// a space. The bytes are read as UTF-8, invalid sequences becoming U+FFFD.
std::string DecodePathSegment(std::string_view segment);

// A decoded segment that must not be joined to a real folder's path: "." and "..", and
// any text holding '/', '\\' or a NUL byte, which could leave the shared folder or cut the
// path short.
bool IsUnsafeSegment(std::string_view decoded);

}  // namespace lintaro
