/*
 * Turns header and part-head text into the values an upload needs: the boundary, the
 * Content-Length number, the raw filename of the first part and the name the file is stored under.
 * Keyword searches ignore ASCII letter case by running std::search with a per-byte tolower
 * comparison. UploadFileName undoes only the %22, %0D and %0A escapes, repairs UTF-8 and keeps the
 * last path segment. Nothing here touches files or sockets.
 */
#include "server/upload_parts.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/text.h"

namespace lintaro {
namespace {

bool EqualIgnoringCase(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Position of the first occurrence of `pattern` in `text` at or after `from`, in any ASCII
// letter case.
size_t FindIgnoringCase(std::string_view text, std::string_view pattern, size_t from = 0) {
  // A start past the end would form an iterator beyond text.end(), so it returns npos instead.
  if (from > text.size()) return std::string_view::npos;
  const auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                              pattern.begin(), pattern.end(), EqualIgnoringCase);
  return it == text.end() ? std::string_view::npos : static_cast<size_t>(it - text.begin());
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes the three escapes a browser applies to a file name in a multipart head.
std::string UndoBrowserEscapes(std::string_view sent) {
  std::string out;
  out.reserve(sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    // Both hex digits must exist; a '%' among the last two bytes is copied as it is, so "a%2"
    // stays "a%2".
    if (sent[i] == '%' && i + 2 < sent.size()) {
      const int high = HexValue(sent[i + 1]);
      const int low = HexValue(sent[i + 2]);
      const int byte = high < 0 || low < 0 ? -1 : high * 16 + low;
      // Invalid hex gives -1 and matches none of the three. Other escapes stay literal, so "a%2Fb"
      // keeps its percent sign and is never split at a decoded '/'.
      if (byte == '"' || byte == '\r' || byte == '\n') {
        out.push_back(static_cast<char>(byte));
        i += 2;
        continue;
      }
    }
    out.push_back(sent[i]);
  }
  return out;
}

}  // namespace

std::optional<std::string> FindBoundary(std::string_view contentType) {
  constexpr std::string_view kKey = "boundary=";
  const size_t at = FindIgnoringCase(contentType, kKey);
  if (at == std::string_view::npos) return std::nullopt;
  // The first match wins wherever it stands, even as the tail of a longer parameter name.
  return std::string(contentType.substr(at + kKey.size()));
}

uint64_t ParseContentLength(const char* value) {
  if (value == nullptr) return 0;
  return std::strtoull(value, nullptr, 10);
}

std::optional<std::string> FindPartFileName(std::string_view partHead) {
  constexpr std::string_view kDisposition = "Content-Disposition:";
  constexpr std::string_view kFileName = "filename=";
  const size_t disposition = FindIgnoringCase(partHead, kDisposition);
  if (disposition == std::string_view::npos) return std::nullopt;
  const size_t lineStart = disposition + kDisposition.size();
  const size_t key = FindIgnoringCase(partHead, kFileName, lineStart);
  const size_t lineEnd = partHead.find("\r\n", lineStart);
  if (key == std::string_view::npos) return std::nullopt;
  // A filename= found after the CRLF that ends the Content-Disposition line is rejected. For
  // example, "Content-Disposition: form-data\r\nX: filename=a" gives nothing. With no CRLF, the
  // rest of the head counts as the line.
  if (lineEnd != std::string_view::npos && key > lineEnd) return std::nullopt;

  size_t begin = key + kFileName.size();
  std::string_view stops = "\r\n";
  // A quoted value ends at the next quote, CR or LF; an unquoted one only at CR or LF, so
  // "filename=a b; x" yields "a b; x".
  if (begin < partHead.size() && partHead[begin] == '"') {
    ++begin;
    stops = "\"\r\n";
  }
  // With no stop found, the value runs to the end of the head; a missing closing quote does the
  // same.
  const size_t end = std::min(partHead.find_first_of(stops, begin), partHead.size());
  return std::string(partHead.substr(begin, end - begin));
}

std::optional<std::string> UploadFileName(std::string_view sent) {
  const std::string name = SanitizeUtf8(UndoBrowserEscapes(sent));
  // Both slash kinds split, so "C:\dir\a.txt" gives "a.txt", and "x/.." gives "..", which the next
  // check refuses.
  const size_t separator = name.find_last_of("/\\");
  const std::string last = separator == std::string::npos ? name : name.substr(separator + 1);
  if (last.empty() || last == "." || last == ".." || last.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  return last;
}

}  // namespace lintaro
