// One HTTP/1.1 exchange with the router on a fresh connection, bounded in time and size.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <climits>

#include "platform/unique_fd.h"
#include "portmap/ascii_text.h"
#include "portmap/gateway_transport.h"

namespace lintaro {
namespace {

std::optional<in_addr> ResolveIPv4(const std::string& host) {
  in_addr address{};
  // inet_aton returns nonzero on success, so a dotted address skips the name lookup.
  if (inet_aton(host.c_str(), &address) != 0) return address;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
  // Only the first IPv4 result is used.
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return address;
}

}  // namespace

std::string BuildGatewayRequestText(const std::string& host, const std::string& path, uint16_t port,
                                    std::string_view method, std::string_view extraLines,
                                    std::string_view body) {
  std::string request;
  request.append(method).append(" ").append(path).append(" HTTP/1.1\r\n");
  request.append("Accept: text/xml, application/xml\r\nUser-Agent: GetExtIP\r\n");
  request.append(extraLines);
  request.append("Host: ").append(host);
  if (port != 80) request.append(":").append(std::to_string(port));
  request.append("\r\nConnection: Close\r\n");
  // The length is counted in bytes of the body as given.
  if (!body.empty()) request.append("Content-Length: " + std::to_string(body.size()) + "\r\n");
  request.append("Cache-Control: no-cache\r\nPragma: no-cache\r\n\r\n");
  request.append(body);
  return request;
}

namespace {

std::string LocalEndText(int fd) {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  // On any failure this returns an empty text, and the caller then finds its own address another
  // way.
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return {};
  char text[INET_ADDRSTRLEN] = {};
  if (!inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) return {};
  return text;
}

// The status code: the number after the first run of spaces on the first line.
int StatusOf(std::string_view reply) {
  size_t pos = 0;
  // This skips the protocol word, for example "HTTP/1.1", stopping early at a line break. For
  // "HTTP/1.1 200 OK" the digits read are 200.
  while (pos < reply.size() && reply[pos] != ' ' && reply[pos] != '\r' && reply[pos] != '\n') {
    ++pos;
  }
  while (pos < reply.size() && reply[pos] == ' ') ++pos;
  const long status = ReadLeadingDecimal(reply.substr(pos));
  // ReadLeadingDecimal can exceed the range of int, so the value is held at int's ends.
  return static_cast<int>(std::clamp<long>(status, INT_MIN, INT_MAX));
}

}  // namespace

GatewayReply HTMLRequest(const std::string& host, const std::string& path, uint16_t port,
                         std::string_view method, std::string_view extraLines,
                         std::string_view body) {
  // Status 0 and no body stand for failure. localAddress is set as soon as the connection exists,
  // even if the exchange later fails.
  GatewayReply result;
  const auto address = ResolveIPv4(host);
  if (!address) return result;
  const std::string request = BuildGatewayRequestText(host, path, port, method, extraLines, body);

  // UniqueFd closes the socket on every return below.
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return result;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr = *address;
  // connect happens before the clock starts, so its duration is not counted in kGatewayExchangeMs.
  if (connect(fd.Get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) return result;
  result.localAddress = LocalEndText(fd.Get());

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto timeLeft = [&] {
    return Clock::now() - start < std::chrono::milliseconds(kGatewayExchangeMs);
  };
  // Each wait lasts up to kGatewayWaitMs, so the whole exchange can run past its limit by about
  // one wait.
  while (!WaitGatewaySocket(fd.Get(), 'w')) {
    if (!timeLeft()) return result;
  }
  size_t sent = 0;
  // Partial sends resume at the offset `sent`. A failed send is retried while time remains.
  while (sent < request.size() && timeLeft()) {
    if (!WaitGatewaySocket(fd.Get(), 'w')) continue;
    // MSG_NOSIGNAL: a router that hangs up must not kill the program with SIGPIPE.
    const ssize_t n = send(fd.Get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n > 0) sent += static_cast<size_t>(n);
  }
  if (sent < request.size()) return result;

  std::string received;
  received.reserve(16384);
  // headEnd stays npos until the CR LF CR LF separator has been seen.
  size_t headEnd = std::string::npos;
  long contentLength = 0;
  bool complete = false;
  while (timeLeft()) {
    if (!WaitGatewaySocket(fd.Get(), 'r')) continue;
    char chunk[8192];
    const ssize_t n = recv(fd.Get(), chunk, sizeof chunk, 0);
    // After the router hangs up nothing more can arrive, so the reply can no longer complete.
    if (n == 0) break;
    if (n < 0) continue;
    received.append(chunk, static_cast<size_t>(n));
    // The size check comes before the completion check, so a reply over kMaxGatewayReplyBytes
    // never counts as complete.
    if (received.size() > kMaxGatewayReplyBytes) break;
    // A contentLength below 1 means the head is not parsed yet. Once the length is positive, later
    // chunks skip the header lookup.
    if (contentLength < 1) {
      // A NUL byte ends the searched text, so a head containing NUL never yields a separator after
      // it.
      headEnd = UpToFirstNul(received).find("\r\n\r\n");
      if (headEnd == std::string::npos) continue;
      // The lookup scans everything received so far, including any body bytes already read.
      const auto lengthText = GetHeaderValue(received, "CONTENT-LENGTH");
      // Without a usable length (chunked replies included) the end cannot be known.
      if (!lengthText) break;
      contentLength = ReadLeadingDecimal(*lengthText);
      if (contentLength < 1) break;
    }
    // For example, with headEnd 100 and Content-Length 50 the reply is complete at 154 bytes: 100
    // bytes of head, 4 of separator and 50 of body.
    if (received.size() >= headEnd + 4 + static_cast<size_t>(contentLength)) {
      complete = true;
      break;
    }
  }
  if (!complete) return result;

  result.status = StatusOf(received);
  // The body is everything after the separator up to the first NUL, including any bytes beyond
  // Content-Length.
  result.body = std::string(UpToFirstNul(std::string_view(received).substr(headEnd + 4)));
  return result;
}

}  // namespace lintaro
