#include "platform/url_decode.h"

#include <algorithm>

#include "platform/text.h"

namespace lintaro {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string UrlDecode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&') break;  // the rest is a further form field, not part of this text
    if (c == '+') {
      bytes.push_back(' ');
    } else if (c == '%') {
      const size_t available = std::min<size_t>(2, text.size() - i - 1);
      const int high = available >= 1 ? HexValue(text[i + 1]) : -1;
      const int low = available >= 2 ? HexValue(text[i + 2]) : -1;
      if (available == 2 && high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
      } else if (available == 1 && high >= 0) {
        // A cut escape at the very end gives what its one digit says, and the text ends.
        bytes.push_back(static_cast<char>(high));
        break;
      } else {
        // Not an escape: the '%' stands for itself, so "100%" and "%zz" keep their bytes.
        bytes.push_back('%');
      }
    } else {
      bytes.push_back(c);
    }
  }
  // The bytes are read as UTF-8; what is not valid UTF-8 becomes U+FFFD, as in the conversion
  // to wide text.
  return SanitizeUtf8(bytes);
}

}  // namespace lintaro
