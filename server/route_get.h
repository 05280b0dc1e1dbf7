#pragma once
// Routing of a GET for a resolved share item, and the file download.

#include "catalogue/share_item.h"
#include "server/socket_client.h"

namespace lintaro {

// A file is downloaded (or its thumbnail sent for the query tn); a folder gets its page.
void RouteGet(SocketClient& connection, LintaroItem2& item);

// Sends the real file of `item`, or 304 when the client's copy is as new.
void SendFile(SocketClient& connection, LintaroItem2& item);

}  // namespace lintaro
