#pragma once
// HTTP Basic check of the one site password.

#include <string>
#include <string_view>

#include "server/socket_client.h"

namespace lintaro {

// True when the request's Basic credentials carry `password` (already trimmed, not empty).
bool CheckPassword(SocketClient& connection, std::string_view password);

}  // namespace lintaro
