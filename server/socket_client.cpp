#include "server/socket_client.h"

#include <strings.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lintaro {

namespace {

constexpr size_t kReceiveStep = 1024;
// A head that has not ended within this many bytes is refused.
constexpr size_t kMaxHeadBytes = 8192;

// The Content-Length value read as an unsigned decimal number; text that is not a number
// reads as 0.
uint64_t ContentLengthValue(const char* text) {
  if (text == nullptr) return 0;
  return std::strtoull(text, nullptr, 10);
}

}  // namespace

SocketClient::SocketClient(UniqueFd socket) : socket_(std::move(socket)) {}

SocketClient::~SocketClient() = default;

bool SocketClient::ReadRequestStep() {
  if (!WaitSocket(0, socket_.Get(), 'r')) return true;

  size_t amount = kReceiveStep;
  if (HeadComplete() && ContentLengthValue(GetHeader("Content-Length")) == 0) amount = 1;

  // Past the head and the body bytes worth keeping, input is only drained: read and dropped.
  const bool keep = !HeadComplete() || received_ - bodyOffset_ < kKeptBodyBytes;
  char scratch[kReceiveStep];
  char* at = keep ? ReserveReplySpace(amount, request_, received_) : scratch;
  const ssize_t count = ::recv(socket_.Get(), at, amount, 0);
  if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return true;
  if (count <= 0) return false;
  if (!keep) return true;
  received_ += static_cast<size_t>(count);
  if (HeadComplete()) return true;

  // The search stops at a zero byte: a zero inside the head hides its end for good.
  const char* blankLine = std::strstr(request_.data(), "\r\n\r\n");
  if (blankLine == nullptr) return received_ <= kMaxHeadBytes;
  return ParseHead(static_cast<size_t>(blankLine - request_.data()));
}

bool SocketClient::ParseHead(size_t blankLine) {
  char* const start = request_.data();
  start[blankLine] = '\0';
  bodyOffset_ = blankLine + 4;

  char* space = std::strchr(start, ' ');
  if (space == nullptr) return false;
  *space = '\0';  // ends the method
  char* target = space + 1;
  while (*target == ' ') ++target;
  targetOffset_ = static_cast<size_t>(target - start);

  char* version = std::strstr(target, " HTTP");
  if (version == nullptr) return false;
  *version = '\0';  // ends the request target

  if (char* question = std::strchr(target, '?'); question != nullptr) {
    *question = '\0';
    queryOffset_ = static_cast<size_t>(question + 1 - start);
  }

  // The request line must be followed by a header line: a line end whose blank line was zeroed
  // above is not found, so a head without header lines is refused here.
  const char* lineEnd = std::strstr(version + 1, "\r\n");
  if (lineEnd == nullptr) return false;
  headerLinesOffset_ = static_cast<size_t>(lineEnd + 2 - start);
  return true;
}

const char* SocketClient::GetHeader(std::string_view name) {
  if (!HeadComplete() || headerLinesOffset_ == kNone) return nullptr;
  char* const start = request_.data();
  const auto isLineEnd = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
  size_t position = headerLinesOffset_;
  while (position < bodyOffset_) {
    char* line = start + position;
    if (strncasecmp(line, name.data(), name.size()) == 0 && line[name.size()] == ':') {
      char* value = line + name.size() + 1;
      while (*value == ' ') ++value;
      char* end = value;
      while (!isLineEnd(*end)) ++end;
      *end = '\0';  // a zero counts as a line end, so later look-ups are not disturbed
      return value;
    }
    while (position < bodyOffset_ && !isLineEnd(start[position])) ++position;
    while (position < bodyOffset_ && isLineEnd(start[position])) ++position;
  }
  return nullptr;
}

const char* SocketClient::Method() const {
  return request_.data();
}

const char* SocketClient::Target() const {
  return targetOffset_ == kNone ? nullptr : request_.data() + targetOffset_;
}

const char* SocketClient::Query() const {
  return queryOffset_ == kNone ? nullptr : request_.data() + queryOffset_;
}

const char* SocketClient::Body() const {
  return HeadComplete() ? request_.data() + bodyOffset_ : nullptr;
}

size_t SocketClient::BodyBytesReceived() const {
  return HeadComplete() ? received_ - bodyOffset_ : 0;
}

}  // namespace lintaro
