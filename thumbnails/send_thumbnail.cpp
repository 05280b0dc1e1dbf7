#include "thumbnails/send_thumbnail.h"

namespace lintaro {

// Stand-in until the tile maker lands: the server can link and answer.
void SendThumbnail(SocketClient& connection, LintaroItem2& /*item*/) {
  connection.SendEmptyReply("404 Not Found");
}

}  // namespace lintaro
