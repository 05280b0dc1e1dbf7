#pragma once
// The upload's body on disk: the temporary file that receives it, the receiving itself, and
// the search for the multipart delimiters in it. The body is never held in memory whole.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/unique_fd.h"

namespace lintaro {

// An unnamed read-write file in the user's temporary folder that the system removes when it
// is closed; invalid when none can be made.
UniqueFd CreateUploadTempFile();

// Offset of the first match of `pattern` at or after `start` in the open file, byte for byte
// or ignoring ASCII letter case (a NUL byte in the file never matches then). Nothing for an
// empty pattern, a start at or past the end, or no match. Reads in chunks and steps back by
// the pattern's length between them, so a match across two chunks is still seen.
std::optional<uint64_t> FindInFile(int file, uint64_t start, std::string_view pattern,
                                   bool ignoreCase);

enum class BodyReceipt {
  kComplete,     // the sink has taken at least `contentLength` bytes
  kWriteFailed,  // the sink could not take the bytes (full disk, no file)
  kClientGone,   // the client closed, receiving failed, or it stalled past the limit
};

// Where received body bytes go, in order of arrival.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // False when the bytes could not be stored.
  virtual bool Take(std::string_view bytes) = 0;
};

// A sink that appends to an open file (not owned).
class FileSink : public BodySink {
 public:
  explicit FileSink(int file) : file_(file) {}
  bool Take(std::string_view bytes) override;

 private:
  int file_;
};

// Hands `alreadyReceived` (body bytes that came with the request head) and then what the
// socket delivers to `sink` until it has taken `contentLength` bytes. A client that sends
// nothing for `stallLimit` is taken as gone, so a silent client cannot hold its thread for
// ever.
BodyReceipt ReceiveBody(int socket, BodySink& sink, std::string_view alreadyReceived,
                        uint64_t contentLength, std::chrono::milliseconds stallLimit);

// Writes all of `bytes`, retrying short writes; false on failure.
bool WriteAll(int file, std::string_view bytes);

}  // namespace lintaro
