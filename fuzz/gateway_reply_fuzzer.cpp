// What the router sends back: an SSDP answer (the search reads ST and LOCATION from it and
// splits the location URL), and an HTTP reply, served from a loopback listener of this process
// to the real HTMLRequest, which must take or refuse it without reading past what came.

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "platform/unique_fd.h"
#include "portmap/gateway_transport.h"

namespace {

// One loopback listener for the whole run; each input is served on one accepted connection.
struct Listener {
  lintaro::UniqueFd socket;
  uint16_t port = 0;

  Listener() : socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.Get(), 16) != 0 ||
        ::getsockname(socket.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      __builtin_trap();
    }
    port = ntohs(address.sin_port);
  }
};

// Sends the reply, then reads until the client hangs up, so that the client sees an orderly end
// of the stream instead of a reset.
void ServeOnce(int listener, std::string_view reply) {
  lintaro::UniqueFd connection(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
  if (!connection) return;
  size_t sent = 0;
  while (sent < reply.size()) {
    const ssize_t count =
        ::send(connection.Get(), reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
    if (count <= 0) break;
    sent += static_cast<size_t>(count);
  }
  ::shutdown(connection.Get(), SHUT_WR);
  char sink[4096];
  while (::recv(connection.Get(), sink, sizeof sink, 0) > 0) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Listener listener;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The SSDP answer, read as the search reads a datagram of at most 8192 bytes.
  const std::string_view datagram = bytes.substr(0, 8192);
  if (auto location = lintaro::GetHeaderValue(datagram, "LOCATION")) {
    if (auto url = lintaro::ParseHTTPURL(*location)) {
      if (url->path.empty() || url->path.front() != '/') __builtin_trap();
    }
  }
  (void)lintaro::GetHeaderValue(datagram, "ST");

  // The HTTP reply.
  std::thread server(ServeOnce, listener.socket.Get(), bytes);
  const lintaro::GatewayReply reply =
      lintaro::HTMLRequest("127.0.0.1", "/rootDesc.xml", listener.port, "GET", {}, {});
  server.join();
  if (reply.body && reply.body->size() > bytes.size()) __builtin_trap();
  return 0;
}
