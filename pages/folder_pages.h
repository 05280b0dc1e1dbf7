#pragma once
// Listing pages of real and virtual folders, sent as the whole reply of a GET (or of an
// upload that succeeded).

#include "catalogue/share_item.h"
#include "server/socket_client.h"

namespace lintaro {

void SendRealFolderPage(SocketClient& connection, LintaroItem2& item);
void SendVirtualFolderPage(SocketClient& connection, LintaroItem2& item);

}  // namespace lintaro
