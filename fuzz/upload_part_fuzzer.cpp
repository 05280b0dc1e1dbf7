// The upload's readings of outside text: the boundary in the Content-Type, the Content-Length,
// the first part's file name and the name it is stored under, and the delimiter search in the
// spooled body (checked against a plain in-memory search).
//
// Input layout: the first byte picks the search start, the next up to 70 bytes before a
// '\n' are the pattern, the rest is the body; every text reader gets the whole input.

#include <strings.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"
#include "server/upload_parts.h"
#include "server/upload_spool.h"

namespace {

std::optional<uint64_t> PlainSearch(std::string_view body, uint64_t start, std::string_view pattern,
                                    bool ignoreCase) {
  if (pattern.empty() || start >= body.size()) return std::nullopt;
  for (size_t at = start; at + pattern.size() <= body.size(); ++at) {
    bool match = true;
    for (size_t i = 0; i < pattern.size() && match; ++i) {
      const char a = body[at + i];
      const char b = pattern[i];
      if (ignoreCase) {
        match = a != '\0' && std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
      } else {
        match = a == b;
      }
    }
    if (match) return at;
  }
  return std::nullopt;
}

void CheckStoredName(std::string_view sent) {
  const std::optional<std::string> name = lintaro::UploadFileName(sent);
  if (!name) return;
  // The stored name must stay inside the folder as one plain entry.
  if (name->empty() || *name == "." || *name == ".." ||
      name->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)lintaro::FindBoundary(input);
  const std::string terminated(input);
  (void)lintaro::ParseContentLength(terminated.c_str());
  if (auto sent = lintaro::FindPartFileName(input)) CheckStoredName(*sent);
  CheckStoredName(input);

  if (size < 2) return 0;
  const uint64_t start = data[0];
  std::string_view rest = input.substr(1);
  const size_t newline = rest.find('\n');
  if (newline == std::string_view::npos || newline > 70) return 0;
  const std::string_view pattern = rest.substr(0, newline);
  const std::string_view body = rest.substr(newline + 1);

  lintaro::UniqueFd file(::memfd_create("body", MFD_CLOEXEC));
  if (!file || !lintaro::WriteAll(file.Get(), body)) return 0;
  for (const bool ignoreCase : {false, true}) {
    const auto found = lintaro::FindInFile(file.Get(), start, pattern, ignoreCase);
    if (found != PlainSearch(body, start, pattern, ignoreCase)) __builtin_trap();
  }
  return 0;
}
