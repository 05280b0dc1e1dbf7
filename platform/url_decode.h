#pragma once
// Percent-decoding of request texts: path segments and form values.

#include <string>
#include <string_view>

namespace lintaro {

// Decodes up to the first raw '&' (what follows belongs to another field): "%XY" gives the
// byte of the hexadecimal number XY, a '%' without two hexadecimal digits stands for itself,
// except that one cut by the end with one digit gives that digit's value; '+' gives a space.
// The bytes are read as UTF-8, invalid sequences becoming U+FFFD.
std::string UrlDecode(std::string_view text);

}  // namespace lintaro
