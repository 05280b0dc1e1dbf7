#pragma once
// A connected pair of stream sockets: one end for the SocketClient under test, the other for
// the test playing the client.

#include <poll.h>
#include <sys/socket.h>

#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace lintaro::testing {

struct SocketPair {
  UniqueFd server;
  UniqueFd client;

  SocketPair() {
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
      server.Reset(fds[0]);
      client.Reset(fds[1]);
    }
  }

  // Writes all of `bytes` from the client end.
  bool Send(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t n = ::send(client.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  // Everything the server end sends until it is closed (or nothing arrives for 5 s).
  std::string ReceiveUntilClosed() const {
    std::string all;
    char chunk[65536];
    while (true) {
      pollfd entry{client.Get(), POLLIN, 0};
      if (::poll(&entry, 1, 5000) <= 0) break;
      const ssize_t n = ::recv(client.Get(), chunk, sizeof chunk, 0);
      if (n <= 0) break;
      all.append(chunk, static_cast<size_t>(n));
    }
    return all;
  }
};

}  // namespace lintaro::testing
