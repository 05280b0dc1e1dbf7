#include "server/upload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "pages/folder_pages.h"
#include "server/upload_parts.h"
#include "server/upload_spool.h"
#include "server/upload_target.h"

namespace lintaro {
namespace {

constexpr std::string_view kForbidden = "403 Forbidden";
constexpr std::string_view kBadRequest = "400 Bad Request";
constexpr std::string_view kServerError = "500 Internal Server Error";
constexpr std::string_view kBlankLine = "\r\n\r\n";
// A client that sends nothing for this long while its body is due is taken as gone, so that
// it cannot hold its connection thread for ever.
constexpr std::chrono::seconds kStallLimit{60};
constexpr size_t kCopyChunk = 64 * 1024;

// Copies `length` bytes from `offset` of `from` to the start of `to`; false when a read or a
// write fails or the source ends early, so that a short copy is never taken as a success.
bool CopyData(int from, uint64_t offset, uint64_t length, int to) {
  auto in = static_cast<off_t>(offset);
  uint64_t left = length;
  // In-kernel copy first: no pass through user space, and a clone where the file system can.
  while (left > 0) {
    const ssize_t copied = copy_file_range(from, &in, to, nullptr, left, 0);
    if (copied < 0 && errno == EINTR) continue;
    if (copied <= 0) break;
    left -= static_cast<uint64_t>(copied);
  }
  if (left == 0) return true;
  if (lseek(to, static_cast<off_t>(length - left), SEEK_SET) < 0) return false;
  std::vector<char> buffer(kCopyChunk);
  while (left > 0) {
    const size_t want = left < buffer.size() ? static_cast<size_t>(left) : buffer.size();
    const ssize_t got = pread(from, buffer.data(), want, in);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (!WriteAll(to, {buffer.data(), static_cast<size_t>(got)})) return false;
    in += got;
    left -= static_cast<uint64_t>(got);
  }
  return true;
}

uint64_t FileSize(int file) {
  struct stat info {};
  return fstat(file, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// The stored file's name from the first part's head, or nothing when the head lacks one or
// the name cannot be a file of the folder.
std::optional<std::string> NameFromPartHead(int spool, uint64_t headStart, uint64_t dataStart) {
  std::string head(static_cast<size_t>(dataStart - headStart), '\0');
  if (pread(spool, head.data(), head.size(), static_cast<off_t>(headStart)) !=
      static_cast<ssize_t>(head.size())) {
    return std::nullopt;
  }
  const std::optional<std::string> sent = FindPartFileName(head);
  if (!sent) return std::nullopt;
  return UploadFileName(*sent);
}

// Everything after the body has arrived: find the first part, store its data under its
// name and answer with the folder's page. False when the caller should answer 500.
bool StoreFirstPart(SocketClient& connection, LintaroItem2& item, int spool,
                    const std::string& boundary) {
  const std::string opening = "--" + boundary;
  const std::string closing = "\r\n--" + boundary + "--";

  const std::optional<uint64_t> delimiter = FindInFile(spool, 0, opening, true);
  if (!delimiter) return false;
  const std::optional<uint64_t> blankLine = FindInFile(spool, *delimiter, kBlankLine, false);
  if (!blankLine) return false;
  const uint64_t dataStart = *blankLine + kBlankLine.size();
  const uint64_t headStart = *delimiter + opening.size();
  if (headStart > dataStart) return false;  // the blank line overlaps the delimiter itself

  const std::optional<std::string> name = NameFromPartHead(spool, headStart, dataStart);
  if (!name) return false;

  std::optional<PendingFolderFile> target = PendingFolderFile::Create(item.path);
  if (!target) return false;
  // Without a closing delimiter the data runs to the end of the body.
  const std::optional<uint64_t> end = FindInFile(spool, dataStart, closing, false);
  const uint64_t bodyEnd = FileSize(spool);
  const uint64_t dataEnd = end ? *end : (bodyEnd > dataStart ? bodyEnd : dataStart);
  if (!CopyData(spool, dataStart, dataEnd - dataStart, target->Fd())) return false;
  if (!target->Commit(*name)) return false;

  SendRealFolderPage(connection, item);
  return true;
}

}  // namespace

void ReceiveUpload(SocketClient& connection, LintaroItem2& item) {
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

  const UniqueFd spool = CreateUploadTempFile();
  const std::string_view early(connection.Body(), connection.BodyBytesReceived());
  switch (ReceiveBody(connection.Socket(), spool.Get(), early, contentLength, kStallLimit)) {
    case BodyReceipt::kComplete:
      break;
    case BodyReceipt::kWriteFailed:
      connection.SendEmptyReply(kServerError);
      return;
    case BodyReceipt::kClientGone:
      return;  // nobody is left to read a reply
  }
  if (!StoreFirstPart(connection, item, spool.Get(), *boundary)) {
    connection.SendEmptyReply(kServerError);
  }
}

}  // namespace lintaro
