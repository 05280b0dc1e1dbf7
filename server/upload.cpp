#include "server/upload.h"

#include <chrono>
#include <optional>
#include <string>

#include "pages/folder_pages.h"
#include "server/upload_parts.h"
#include "server/upload_spool.h"
#include "server/upload_writer.h"

namespace lintaro {
namespace {

constexpr std::string_view kForbidden = "403 Forbidden";
constexpr std::string_view kBadRequest = "400 Bad Request";
constexpr std::string_view kServerError = "500 Internal Server Error";
// A client that sends nothing for this long while its body is due is taken as gone, so that
// it cannot hold its connection thread for ever.
constexpr std::chrono::seconds kStallLimit{60};

}  // namespace

void ReceiveUpload(SocketClient& connection, LintaroItem2& item) {
  // Refused before any of the body is read.
  if (!IsShareChainOn(item) || !item.allowUpload || !IsRealFolder(item)) {
    connection.SendEmptyReply(kForbidden);
    return;
  }
  const char* contentType = connection.GetHeader("Content-Type");
  if (contentType == nullptr || *contentType == '\0') {
    connection.SendEmptyReply(kBadRequest);
    return;
  }
  const std::optional<std::string> boundary = FindBoundary(contentType);
  if (!boundary) {
    connection.SendEmptyReply(kBadRequest);
    return;
  }
  const uint64_t contentLength = ParseContentLength(connection.GetHeader("Content-Length"));
  if (contentLength == 0) {
    connection.SendEmptyReply(kBadRequest);
    return;
  }

  UploadWriter writer(item.path, *boundary, CreateUploadTempFile());
  const std::string_view early(connection.Body(), connection.BodyBytesReceived());
  switch (ReceiveBody(connection.Socket(), writer, early, contentLength, kStallLimit)) {
    case BodyReceipt::kComplete:
      break;
    case BodyReceipt::kWriteFailed:
      connection.SendEmptyReply(kServerError);
      return;
    case BodyReceipt::kClientGone:
      return;  // nobody is left to read a reply
  }
  if (!writer.StoreFile()) {
    connection.SendEmptyReply(kServerError);
    return;
  }
  SendRealFolderPage(connection, item);
}

}  // namespace lintaro
