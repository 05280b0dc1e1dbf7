#pragma once
// The life of one accepted connection: read the head, check the password, load the share
// tree, resolve the path and dispatch by method. Every path out closes the connection.

#include <chrono>

#include "platform/unique_fd.h"
#include "server/socket_client.h"

namespace lintaro {

// A head that has not arrived completely within this time is given up, so a client that
// connects and stays silent cannot hold a thread for ever.
inline constexpr std::chrono::milliseconds kHeadTimeLimit{30'000};

// Repeats read steps until the head is complete. False when a step fails or the time runs out:
// the connection is then closed without a reply.
bool ReadRequestHead(SocketClient& connection, std::chrono::milliseconds limit = kHeadTimeLimit);

// Serves the one request of `socket` and closes it.
void ConnectionThread(UniqueFd socket);

}  // namespace lintaro
