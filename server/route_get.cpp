#include "server/route_get.h"

#include <strings.h>

#include "pages/folder_pages.h"
#include "thumbnails/send_thumbnail.h"

namespace lintaro {

void RouteGet(SocketClient& connection, LintaroItem2& item) {
  if (IsRealFile(item)) {
    const char* query = connection.Query();
    if (!IsShareChainOn(item)) {
      connection.SendEmptyReply("403 Forbidden");
    } else if (query == nullptr) {
      SendFile(connection, item);
    } else if (strcasecmp(query, "tn") == 0) {
      SendThumbnail(connection, item);
    } else {
      connection.SendEmptyReply("400 Bad Request");
    }
  } else if (IsRealFolder(item)) {
    SendRealFolderPage(connection, item);
  } else {
    // Virtual folders, and disk shares whose path is empty or gone, are listed as virtual.
    SendVirtualFolderPage(connection, item);
  }
}

}  // namespace lintaro
