/*
 * Escapes text for HTML and percent-encodes URL path segments, each in one scan that copies
 * unescaped runs whole.
 */
#include "pages/html_text.h"

namespace lintaro {
namespace {

// The RFC 3986 unreserved characters, the only bytes a segment keeps as they are.
bool IsUnreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

}  // namespace

void AppendHtml(std::string& out, std::string_view text) {
  // Runs without markup characters are copied whole; names rarely hold any.
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    std::string_view entity;
    switch (text[i]) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      case '"':
        entity = "&quot;";
        break;
      case '\'':
        entity = "&#39;";
        break;
      default:
        continue;
    }
    // Flush the plain run before this character, then its entity: "a&b" appends "a" and "&amp;"
    // here, then "b" after the loop.
    out.append(text.substr(start, i - start)).append(entity);
    start = i + 1;
  }
  out.append(text.substr(start));
}

void AppendUrlSegment(std::string& out, std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  size_t start = 0;
  for (size_t i = 0; i < segment.size(); ++i) {
    const auto byte = static_cast<unsigned char>(segment[i]);
    if (IsUnreserved(byte)) continue;
    out.append(segment.substr(start, i - start));
    // High nibble first, upper-case digits: a space gives "%20" and byte 0xFF gives "%FF".
    const char escape[3] = {'%', kHex[byte >> 4], kHex[byte & 0x0F]};
    out.append(escape, 3);
    start = i + 1;
  }
  out.append(segment.substr(start));
}

}  // namespace lintaro
