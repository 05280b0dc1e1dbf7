/*
 * Carries an upload body from the socket into a sink. ReceiveBody first passes the bytes that came
 * with the head, then each recv chunk, until Content-Length bytes are held or the client stalls or
 * leaves. FileSink and WriteAll append to a descriptor, retrying interrupted and short writes.
 * FindInFile searches the spooled bytes in overlapping windows read with pread, which leaves the
 * file offset used by write untouched.
 */
#include "server/upload_spool.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/temp_file.h"
#include "platform/user_paths.h"
#include "server/socket_client.h"

namespace lintaro {
namespace {

// Large enough to keep system calls few on a fast link, small enough not to matter per
// connection.
constexpr size_t kReceiveChunk = 64 * 1024;
constexpr size_t kSearchChunk = 64 * 1024;
// ReceiveBody waits in 100 ms slices, so the stall limit is checked about ten times a second.
constexpr int kWaitSliceMs = 100;

bool MatchesIgnoringCase(const char* data, std::string_view pattern) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A NUL in the data counts as a mismatch; the caller keeps p plus the pattern length within
    // the chunk.
    if (data[i] == '\0') return false;
    if (std::tolower(static_cast<unsigned char>(data[i])) !=
        std::tolower(static_cast<unsigned char>(pattern[i]))) {
      return false;
    }
  }
  return true;
}

// Offset of the first match in `chunk`, or npos.
size_t FindInChunk(std::string_view chunk, std::string_view pattern, bool ignoreCase) {
  if (!ignoreCase) {
    const void* hit = memmem(chunk.data(), chunk.size(), pattern.data(), pattern.size());
    return hit == nullptr ? std::string_view::npos
                          : static_cast<size_t>(static_cast<const char*>(hit) - chunk.data());
  }
  // Compares at each offset in turn, so the cost grows with chunk size times pattern length.
  for (size_t p = 0; p + pattern.size() <= chunk.size(); ++p) {
    if (MatchesIgnoringCase(chunk.data() + p, pattern)) return p;
  }
  return std::string_view::npos;
}

// Reads up to `count` bytes at `offset`, retrying short reads; the number read, -1 on error.
ssize_t ReadAt(int file, char* out, size_t count, uint64_t offset) {
  size_t done = 0;
  while (done < count) {
    const ssize_t got = pread(file, out + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    // End of file stops early; the caller takes a short count as the last window.
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

UniqueFd CreateUploadTempFile() {
  return OpenAnonymousTempFile(TempFolder());
}

std::optional<uint64_t> FindInFile(int file, uint64_t start, std::string_view pattern,
                                   bool ignoreCase) {
  struct stat info {};
  if (fstat(file, &info) != 0) return std::nullopt;
  // A start at or past the file size, or an empty pattern, finds nothing.
  if (start >= static_cast<uint64_t>(info.st_size) || pattern.empty()) return std::nullopt;

  std::vector<char> buffer(pattern.size() + kSearchChunk);
  uint64_t chunkStart = start;
  for (;;) {
    const ssize_t got = ReadAt(file, buffer.data(), buffer.size(), chunkStart);
    if (got < 0 || static_cast<size_t>(got) < pattern.size()) return std::nullopt;
    const size_t read = static_cast<size_t>(got);
    const size_t hit = FindInChunk({buffer.data(), read}, pattern, ignoreCase);
    if (hit != std::string_view::npos) return chunkStart + hit;
    if (read < buffer.size()) return std::nullopt;
    // The windows overlap by the pattern length. With a 9-byte pattern the buffer holds 65,545
    // bytes: the first window covers offsets 0 to 65,544 and the next starts at 65,536, so a match
    // crossing the boundary lies wholly in the second.
    chunkStart += read - pattern.size();
  }
}

bool WriteAll(int file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = write(file, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    // A zero-byte write counts as failure, so the loop cannot spin without progress.
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(wrote));
  }
  return true;
}

bool FileSink::Take(std::string_view bytes) {
  // A negative descriptor fails every Take without writing.
  return file_ >= 0 && WriteAll(file_, bytes);
}

BodyReceipt ReceiveBody(int socket, BodySink& sink, std::string_view alreadyReceived,
                        uint64_t contentLength, std::chrono::milliseconds stallLimit) {
  if (!sink.Take(alreadyReceived)) return BodyReceipt::kWriteFailed;
  uint64_t held = alreadyReceived.size();
  std::vector<char> buffer(kReceiveChunk);
  auto lastProgress = std::chrono::steady_clock::now();
  // Checked before waiting: a small body often comes whole with the head, and the client
  // then sends nothing more until it has its reply.
  while (held < contentLength) {
    // Only after stallLimit has passed since the last bytes arrived is the client given up. With
    // 60 s and 100 ms slices, that is about 600 empty waits.
    if (!WaitSocket(kWaitSliceMs, socket, 'r')) {
      if (std::chrono::steady_clock::now() - lastProgress >= stallLimit) {
        return BodyReceipt::kClientGone;
      }
      continue;
    }
    const ssize_t got = recv(socket, buffer.data(), buffer.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    // A recv of 0 means the peer closed before the announced length arrived.
    if (got <= 0) return BodyReceipt::kClientGone;
    if (!sink.Take({buffer.data(), static_cast<size_t>(got)})) return BodyReceipt::kWriteFailed;
    held += static_cast<uint64_t>(got);
    // Any progress restarts the stall clock, so a slow but steady client is never cut off.
    lastProgress = std::chrono::steady_clock::now();
  }
  return BodyReceipt::kComplete;
}

}  // namespace lintaro
