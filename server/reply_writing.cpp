// The one place where reply heads are written and replies are sent.

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "server/socket_client.h"

namespace lintaro {

namespace {

constexpr int kWritableWaitMs = 100;
// Bytes handed to the kernel per pass of the file loop. Between passes the input is drained
// and a closed client is noticed, as between the chunks of a read-and-send loop.
constexpr size_t kSendfileChunk = 2 * 1024 * 1024;
// The read-and-send fallback for files that sendfile cannot take.
constexpr size_t kCopyChunk = 8192;

// Writes the pieces one after another at `position`, zero-terminated, and gives the new end.
size_t WritePieces(ByteBuffer& buffer, size_t position,
                   std::initializer_list<std::string_view> pieces, size_t reserve) {
  char* at = buffer.Reserve(reserve, position);
  size_t written = 0;
  for (std::string_view piece : pieces) {
    std::memcpy(at + written, piece.data(), piece.size());
    written += piece.size();
  }
  at[written] = '\0';
  return position + written;
}

// Puts the socket into non-blocking mode for the life of this object: sends must never block,
// so that a client that stops reading cannot hold the thread beyond the stall limit.
class NonBlockingScope {
 public:
  explicit NonBlockingScope(int fd) : fd_(fd), flags_(::fcntl(fd, F_GETFL)) {
    if (flags_ >= 0 && !(flags_ & O_NONBLOCK)) ::fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK);
  }
  ~NonBlockingScope() {
    if (flags_ >= 0 && !(flags_ & O_NONBLOCK)) ::fcntl(fd_, F_SETFL, flags_);
  }
  NonBlockingScope(const NonBlockingScope&) = delete;
  NonBlockingScope& operator=(const NonBlockingScope&) = delete;

 private:
  int fd_;
  int flags_;
};

bool WouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

}  // namespace

void SocketClient::SetStatusLine(std::string_view status) {
  replyHead.length = WritePieces(replyHead, 0, {"HTTP/1.1 ", status, "\r\n"}, status.size() + 32);
}

void SocketClient::AddHeader(std::string_view name, std::string_view value) {
  replyHead.length = WritePieces(replyHead, replyHead.length, {name, ": ", value, "\r\n"},
                                 name.size() + value.size() + 32);
}

void SocketClient::AddContentLength(int32_t length) {
  AddHeader("Content-Length", std::to_string(length));
}

void SocketClient::SendEmptyReply(std::string_view status) {
  SetStatusLine(status);
  AddHeader("Connection", "Close");
  AddHeader("Content-Length", "0");
  AddHeader("Server", "Lintaro\r\n");
  SendReply();
}

void SocketClient::SendUnauthorized() {
  SetStatusLine("401 Unauthorized");
  AddHeader("Connection", "Close");
  AddHeader("Content-Length", "0");
  AddHeader("WWW-Authenticate", "Basic realm=\"Lintaro\"");
  AddHeader("Server", "Lintaro\r\n");
  SendReply();
}

bool SocketClient::StillWithinStallLimit() const {
  return Clock::now() - lastSendProgress_ < sendStallLimit_;
}

// Every pass drains input first (the read step receives only when the socket is readable at
// once), so a client that has closed ends the sending. The send itself never blocks: when the
// socket takes nothing, the pass waits up to 100 ms for it to become writable and starts again.
bool SocketClient::SendAll(std::string_view bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    if (!ReadRequestStep()) return false;
    const ssize_t count = ::send(socket_.Get(), bytes.data() + sent, bytes.size() - sent,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count < 0) {
      if (!WouldBlock(errno) || !WaitForRoom()) return false;
      continue;
    }
    sent += static_cast<size_t>(count);
    lastSendProgress_ = Clock::now();
  }
  return true;
}

bool SocketClient::WaitForRoom() {
  return WaitSocket(kWritableWaitMs, socket_.Get(), 'w') || StillWithinStallLimit();
}

void SocketClient::SendFileContents() {
  // sendfile has no per-call flag for not blocking: the socket is made non-blocking meanwhile.
  NonBlockingScope nonBlocking(socket_.Get());
  off_t offset = 0;  // sendfile reads at this offset, so the file is sent from its start
  bool useSendfile = true;
  std::vector<char> chunk;
  while (true) {
    if (!ReadRequestStep()) return;
    ssize_t count = 0;
    if (useSendfile) {
      count = ::sendfile(socket_.Get(), replyFile.Get(), &offset, kSendfileChunk);
      if (count < 0 && (errno == EINVAL || errno == ENOSYS) && offset == 0) {
        useSendfile = false;  // a file system that sendfile cannot read from
        continue;
      }
      if (count == 0) return;  // end of file
    } else {
      if (chunk.empty()) chunk.resize(kCopyChunk);
      const ssize_t read = ::pread(replyFile.Get(), chunk.data(), chunk.size(), offset);
      if (read <= 0) return;  // end of file or a read error
      count = ::send(socket_.Get(), chunk.data(), static_cast<size_t>(read),
                     MSG_NOSIGNAL | MSG_DONTWAIT);
      // What the socket did not take is read again at the advanced offset next time.
      if (count > 0) offset += count;
    }
    if (count < 0) {
      if (!WouldBlock(errno) || !WaitForRoom()) return;
      continue;
    }
    lastSendProgress_ = Clock::now();
  }
}

void SocketClient::SendReply() {
  lastSendProgress_ = Clock::now();
  if (replyHead.length > 0 && !SendAll(replyHead.View())) return;
  if (replyBody.length > 0 && !SendAll(replyBody.View())) return;
  if (replyFile) SendFileContents();
}

}  // namespace lintaro
