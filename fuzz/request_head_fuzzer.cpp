// The request head as a client sends it: read steps, the in-place parse, header look-ups
// (the same ones the server makes), the If-Modified-Since date and the percent-decoding of the
// target.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/connection_from_bytes.h"
#include "platform/http_date.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto connection = lintaro::fuzz::ConnectionWithHead(bytes);
  if (!connection) return 0;
  for (std::string_view name : {"Content-Length", "Content-Type", "Authorization",
                                "If-Modified-Since", "Host", "content-length"}) {
    if (const char* value = connection->GetHeader(name)) {
      (void)std::string_view(value).size();
    }
  }
  if (const char* since = connection->GetHeader("If-Modified-Since")) {
    if (auto date = lintaro::ParseHttpDate(since)) {
      // A date that parsed has its fields in range.
      if (date->month < 1 || date->month > 12 || date->day < 1 || date->day > 31 ||
          date->hour > 23 || date->minute > 59 || date->second > 60) {
        __builtin_trap();
      }
    }
  }
  if (const char* target = connection->Target()) (void)lintaro::UrlDecode(target);
  if (const char* query = connection->Query()) (void)std::string_view(query).size();
  (void)std::string_view(connection->Method()).size();
  (void)std::string_view(connection->Body(), connection->BodyBytesReceived()).size();
  return 0;
}
