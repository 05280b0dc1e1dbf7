#include "catalogue/path_segment.h"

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

std::string DecodePathSegment(std::string_view segment) {
  std::string bytes;
  bytes.reserve(segment.size());
  for (size_t i = 0; i < segment.size(); ++i) {
    const char c = segment[i];
    if (c == '&') break;
    if (c == '+') {
      bytes += ' ';
    } else if (c == '%' && i + 2 < segment.size() && HexValue(segment[i + 1]) >= 0 &&
               HexValue(segment[i + 2]) >= 0) {
      bytes += static_cast<char>(HexValue(segment[i + 1]) * 16 + HexValue(segment[i + 2]));
      i += 2;
    } else if (c == '%' && i + 2 == segment.size() && HexValue(segment[i + 1]) >= 0) {
      // An escape cut by the end gives what its one digit says, and decoding stops.
      bytes += static_cast<char>(HexValue(segment[i + 1]));
      break;
    } else {
      bytes += c;
    }
  }
  return SanitizeUtf8(bytes);
}

bool IsUnsafeSegment(std::string_view decoded) {
  return decoded == "." || decoded == ".." ||
         decoded.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos;
}

}  // namespace lintaro
