#include "thumbnails/send_thumbnail.h"

#include <cstring>
#include <vector>

#include "platform/file_info.h"
#include "platform/http_date.h"
#include "thumbnails/image_kind.h"
#include "thumbnails/make_thumbnail.h"

namespace lintaro {
namespace {

// Equal to the second, weekday aside: a change within the same second still gives 304, as
// the date text cannot tell the two apart. An unreadable date is ignored.
bool UnchangedSince(SocketClient& connection, int64_t lastWriteUnix) {
  const char* since = connection.GetHeader("If-Modified-Since");
  if (since == nullptr) return false;
  const auto fields = ParseHttpDate(since);
  return fields && *fields == HttpDateFieldsOf(lastWriteUnix);
}

}  // namespace

void SendThumbnail(SocketClient& connection, LintaroItem2& item) {
  const auto file = LookUpFile(item.path);
  if (!file) {
    connection.SendEmptyReply("404 Not Found");
    return;
  }
  // Decided before any decoding, so a browser revalidating its tiles costs nothing.
  if (UnchangedSince(connection, file->lastWriteUnix)) {
    connection.SendEmptyReply("304 Not Modified");
    return;
  }
  if (ImageKindFromName(item.path) == kImageNone) {
    connection.SendEmptyReply("400 Bad Request");
    return;
  }
  const std::vector<uint8_t> jpeg = MakeThumbnail(item.path);
  if (jpeg.empty()) {
    connection.SendEmptyReply("500 Internal Server Error");
    return;
  }
  std::memcpy(connection.replyBody.Reserve(jpeg.size(), 0), jpeg.data(), jpeg.size());
  connection.replyBody.length = jpeg.size();
  connection.SetStatusLine("200 OK");
  connection.AddHeader("Content-Type", "image/jpeg");
  connection.AddContentLength(static_cast<int32_t>(jpeg.size()));
  connection.AddHeader("Connection", "Close");
  connection.AddHeader("Cache-Control", "private, max-age=0");
  connection.AddHeader("Last-Modified", HttpDate(file->lastWriteUnix));
  connection.AddHeader("Date", HttpDate());
  connection.AddHeader("Server", "Lintaro\r\n");
  connection.SendReply();
}

}  // namespace lintaro
