#pragma once
// The 80 x 80 JPEG tile of an image file, sent as the whole reply to a request with query tn.

#include "catalogue/share_item.h"
#include "server/socket_client.h"

namespace lintaro {

void SendThumbnail(SocketClient& connection, LintaroItem2& item);

}  // namespace lintaro
