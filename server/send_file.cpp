#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "platform/content_type.h"
#include "platform/file_info.h"
#include "platform/http_date.h"
#include "server/route_get.h"

namespace lintaro {

namespace {

// True when the client's If-Modified-Since names the file's last write to the second.
bool ClientCopyIsCurrent(SocketClient& connection, int64_t lastWriteUnix) {
  const char* since = connection.GetHeader("If-Modified-Since");
  if (since == nullptr) return false;
  const std::optional<HttpDateFields> date = ParseHttpDate(since);
  return date && *date == HttpDateFieldsOf(lastWriteUnix);
}

}  // namespace

void SendFile(SocketClient& connection, LintaroItem2& item) {
  const std::optional<FileInfo> info = LookUpFile(item.path);
  if (!info) {
    connection.SendEmptyReply("404 Not Found");
    return;
  }
  if (ClientCopyIsCurrent(connection, info->lastWriteUnix)) {
    connection.SendEmptyReply("304 Not Modified");
    return;
  }

  // O_NONBLOCK keeps the open from hanging on a named pipe; it changes nothing for a regular
  // file. Only regular files are sent: a pipe or device would never end or never start.
  UniqueFd file(::open(item.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat opened {};
  if (!file || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
    connection.SendEmptyReply("404 Not Found");
    return;
  }
  connection.replyFile = std::move(file);

  // Size and time are taken from the opened file, so the head describes what is sent.
  connection.SetStatusLine("200 OK");
  connection.AddHeader("Content-Type", ContentTypeOf(item.path));
  connection.AddHeader("Content-Length", std::to_string(static_cast<uint64_t>(opened.st_size)));
  connection.AddHeader("Connection", "Close");
  connection.AddHeader("Cache-Control", "private, max-age=0");
  connection.AddHeader("Last-Modified", HttpDate(static_cast<int64_t>(opened.st_mtim.tv_sec)));
  connection.AddHeader("Date", HttpDate());
  connection.AddHeader("Server", "Lintaro\r\n");
  connection.SendReply();
}

}  // namespace lintaro
