#pragma once
// A POST of the listing page's upload form into a real folder.

#include "catalogue/share_item.h"
#include "server/socket_client.h"

namespace lintaro {

// Handles the request completely and sends the reply itself (none when the client left).
void ReceiveUpload(SocketClient& connection, LintaroItem2& item);

}  // namespace lintaro
