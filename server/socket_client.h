#pragma once
// One accepted connection: its socket, the request head as received and parsed in place,
// and the reply under construction. Owns everything it holds; destruction releases it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"
#include "platform/url_decode.h"

namespace lintaro {

// A zero-terminated byte buffer that grows in steps of 1024 bytes, zero-filled, always with
// at least two free bytes past what is written.
struct ByteBuffer {
  std::vector<char> bytes = std::vector<char>(1024, '\0');
  size_t length = 0;

  // Makes room for `count` bytes at `position` and returns where to write them.
  char* Reserve(size_t count, size_t position);
  // Appends raw bytes at `length`.
  void Append(std::string_view text);
  std::string_view View() const { return {bytes.data(), length}; }
};

// The growth rule shared by the request buffer and both reply buffers.
char* ReserveReplySpace(size_t count, std::vector<char>& buffer, size_t position);

// Readiness of one socket: kind 'r'/'R', 'w'/'W', 'e'/'E'; any other kind gives false at once.
bool WaitSocket(int milliseconds, int socket, char kind);

class SocketClient {
 public:
  explicit SocketClient(UniqueFd socket);
  virtual ~SocketClient();
  SocketClient(const SocketClient&) = delete;
  SocketClient& operator=(const SocketClient&) = delete;

  // One receive step; false means: close without a reply.
  bool ReadRequestStep();
  bool HeadComplete() const { return bodyOffset_ != kNone; }

  // Value of the first header line of that name (case-insensitive), or nullptr.
  const char* GetHeader(std::string_view name);

  const char* Method() const;
  const char* Target() const;
  const char* Query() const;  // nullptr when the target has no '?'
  // Body bytes that arrived with the head: [Body(), Body() + BodyBytesReceived()).
  const char* Body() const;
  size_t BodyBytesReceived() const;
  int Socket() const { return socket_.Get(); }

  // Replies.
  void SetStatusLine(std::string_view status);
  void AddHeader(std::string_view name, std::string_view value);
  void AddContentLength(int32_t length);
  void SendEmptyReply(std::string_view status);
  void SendUnauthorized();
  void SendReply();

  ByteBuffer replyHead;
  ByteBuffer replyBody;
  UniqueFd replyFile;

  // A send that has had no byte accepted for this long is abandoned, so a client that stops
  // reading cannot hold its connection thread for ever.
  static constexpr std::chrono::milliseconds kDefaultSendStallLimit{60'000};
  void SetSendStallLimit(std::chrono::milliseconds limit) { sendStallLimit_ = limit; }

  // Body bytes kept in the request buffer beyond the head. Bytes drained later (while a reply
  // is sent) are read and dropped, so a client streaming data cannot grow memory unbounded.
  static constexpr size_t kKeptBodyBytes = 64 * 1024;

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  using Clock = std::chrono::steady_clock;

  // The head has been received completely: cut it into method, target, query and headers.
  bool ParseHead(size_t blankLine);
  // Sends all of `bytes`, draining input meanwhile; false when the sending is to stop.
  bool SendAll(std::string_view bytes);
  // Sends replyFile from its start to its end, draining input meanwhile.
  void SendFileContents();
  // True while the stall limit is not reached.
  bool StillWithinStallLimit() const;
  // Called when the socket took nothing: waits up to 100 ms for room; false when the stall
  // limit has been reached.
  bool WaitForRoom();

  std::chrono::milliseconds sendStallLimit_ = kDefaultSendStallLimit;
  Clock::time_point lastSendProgress_;
  UniqueFd socket_;
  std::vector<char> request_ = std::vector<char>(4096, '\0');
  size_t received_ = 0;
  size_t targetOffset_ = kNone;
  size_t queryOffset_ = kNone;
  size_t headerLinesOffset_ = kNone;
  size_t bodyOffset_ = kNone;
};

}  // namespace lintaro
