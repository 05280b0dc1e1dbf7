#pragma once
// Feeds fuzz input to a real SocketClient: the bytes go into one end of a socket pair, which
// is then shut for writing, so the server-side code reads exactly what a peer would have sent.

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/unique_fd.h"
#include "server/socket_client.h"

namespace lintaro::fuzz {

// The connection after its head was read, or nullptr when reading it failed (the server would
// close such a connection without a reply). Inputs longer than the socket buffer are cut.
inline std::unique_ptr<SocketClient> ConnectionWithHead(std::string_view bytes) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
  UniqueFd peer(ends[1]);
  auto connection = std::make_unique<SocketClient>(UniqueFd(ends[0]));
  const int buffer = 256 * 1024;
  ::setsockopt(peer.Get(), SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t count =
        ::send(peer.Get(), bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (count <= 0) break;
    sent += static_cast<size_t>(count);
  }
  ::shutdown(peer.Get(), SHUT_WR);
  // Each step takes at most 1024 bytes, and a head that has not ended after 8192 fails, so
  // this loop ends after a few dozen steps at most.
  while (!connection->HeadComplete()) {
    if (!connection->ReadRequestStep()) return nullptr;
  }
  return connection;
}

}  // namespace lintaro::fuzz
