// Basic credentials: the lenient base64 decoder on its own, and the whole check on a request
// whose Authorization value is the input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/connection_from_bytes.h"
#include "server/base64.h"
#include "server/password_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto decoded = lintaro::DecodeBase64(bytes)) {
    // Whole groups of four give three bytes at most.
    if (decoded->size() > bytes.size() / 4 * 3) __builtin_trap();
  }

  // A line end inside the value would start a new header line; that is the head fuzzer's job.
  if (bytes.find_first_of("\r\n") != std::string_view::npos) return 0;
  std::string head = "GET / HTTP/1.1\r\nHost: x\r\nAuthorization: ";
  head.append(bytes).append("\r\n\r\n");
  if (auto connection = lintaro::fuzz::ConnectionWithHead(head)) {
    (void)lintaro::CheckPassword(*connection, "pass:word");
  }
  return 0;
}
