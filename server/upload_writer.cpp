#include "server/upload_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "server/upload_parts.h"

namespace lintaro {
namespace {

constexpr std::string_view kBlankLine = "\r\n\r\n";
constexpr size_t kCopyChunk = 64 * 1024;
// A part head that has not shown up within this much of the body is searched for only once
// the body is complete, so that a body without one is not searched again at every packet.
constexpr uint64_t kLookLimit = 1 << 20;
// Writing back to disk is started after every this many bytes, not left to the final flush.
constexpr uint64_t kFlushStep = 8 << 20;

// Appends `length` bytes from `offset` of `from` to `to` at its current position; false when
// a read or a write fails or the source ends early, so that a short copy is never taken as a
// success.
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
  std::vector<char> buffer(left > 0 ? kCopyChunk : 0);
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

}  // namespace

FirstPart LocateFirstPart(int file, std::string_view opening) {
  FirstPart part;
  const std::optional<uint64_t> delimiter = FindInFile(file, 0, opening, true);
  if (!delimiter) return part;
  const std::optional<uint64_t> blankLine = FindInFile(file, *delimiter, kBlankLine, false);
  if (!blankLine) return part;
  part.state = FirstPart::State::kUnnamed;
  part.dataStart = *blankLine + kBlankLine.size();
  const uint64_t headStart = *delimiter + opening.size();
  if (headStart > part.dataStart) return part;  // the blank line lies inside the delimiter

  std::string head(static_cast<size_t>(part.dataStart - headStart), '\0');
  if (pread(file, head.data(), head.size(), static_cast<off_t>(headStart)) !=
      static_cast<ssize_t>(head.size())) {
    return part;
  }
  const std::optional<std::string> sent = FindPartFileName(head);
  const std::optional<std::string> name = sent ? UploadFileName(*sent) : std::nullopt;
  if (!name) return part;
  part.state = FirstPart::State::kFound;
  part.name = *name;
  return part;
}

UploadWriter::UploadWriter(std::string folder, std::string_view boundary, UniqueFd spool)
    : folder_(std::move(folder)),
      opening_("--" + std::string(boundary)),
      closing_("\r\n--" + std::string(boundary) + "--"),
      spool_(std::move(spool)) {}

bool UploadWriter::Take(std::string_view bytes) {
  if (mode_ == Mode::kStreaming) return Stream(bytes);
  if (!spool_ || !WriteAll(spool_.Get(), bytes)) return false;
  spooled_ += bytes.size();
  if (mode_ == Mode::kLooking && spooled_ >= nextLook_) {
    nextLook_ = spooled_ * 2;
    LookForFirstPart();
  }
  return true;
}

void UploadWriter::LookForFirstPart() {
  if (spooled_ > kLookLimit) {
    mode_ = Mode::kSpooling;
    return;
  }
  // What is found in the body so far is what a search of the whole body finds: every match
  // that starts earlier would also end earlier.
  const FirstPart part = LocateFirstPart(spool_.Get(), opening_);
  if (part.state == FirstPart::State::kIncomplete) return;
  // Anything unusual is left to the search over the complete body, which answers it.
  mode_ = Mode::kSpooling;
  if (part.state != FirstPart::State::kFound) return;
  std::optional<PendingFolderFile> target = PendingFolderFile::Create(folder_);
  if (!target) return;
  const uint64_t seen = spooled_ > part.dataStart ? spooled_ - part.dataStart : 0;
  if (!CopyData(spool_.Get(), part.dataStart, seen, target->Fd())) return;
  // The data seen so far is still small (below kLookLimit): searched and kept as it is.
  std::string data(static_cast<size_t>(seen), '\0');
  if (pread(target->Fd(), data.data(), data.size(), 0) != static_cast<ssize_t>(data.size())) {
    return;
  }
  target_ = std::move(target);
  name_ = part.name;
  mode_ = Mode::kStreaming;
  spool_.Reset();
  WatchForClosing(data);
  written_ = seen;
}

bool UploadWriter::Stream(std::string_view bytes) {
  const int file = target_->Fd();
  if (!WriteAll(file, bytes)) return false;
  WatchForClosing(bytes);
  written_ += bytes.size();
  if (written_ - flushStarted_ >= kFlushStep) {
    // Only starts the writing back; a failure here shows again at the final flush.
    sync_file_range(file, static_cast<off_t>(flushStarted_),
                    static_cast<off_t>(written_ - flushStarted_), SYNC_FILE_RANGE_WRITE);
    flushStarted_ = written_;
  }
  return true;
}

void UploadWriter::WatchForClosing(std::string_view bytes) {
  if (closingAt_ || bytes.empty()) return;
  const size_t keep = closing_.size() - 1;
  // A match that begins in the earlier bytes comes before any that lies wholly in these.
  const std::string joint = tail_ + std::string(bytes.substr(0, keep));
  if (const size_t at = joint.find(closing_); at != std::string::npos) {
    closingAt_ = written_ - tail_.size() + at;
    return;
  }
  if (const void* hit = memmem(bytes.data(), bytes.size(), closing_.data(), closing_.size())) {
    closingAt_ = written_ + static_cast<uint64_t>(static_cast<const char*>(hit) - bytes.data());
    return;
  }
  if (bytes.size() >= keep) {
    tail_.assign(bytes.substr(bytes.size() - keep));
  } else {
    tail_ += bytes;
    if (tail_.size() > keep) tail_.erase(0, tail_.size() - keep);
  }
}

bool UploadWriter::StoreFile() {
  if (mode_ != Mode::kStreaming) return StoreFromSpool();
  // The data runs up to the first closing delimiter, or to the end of the body.
  if (closingAt_ && ftruncate(target_->Fd(), static_cast<off_t>(*closingAt_)) != 0) {
    return false;
  }
  return target_->Commit(name_);
}

bool UploadWriter::StoreFromSpool() {
  if (!spool_) return false;
  const FirstPart part = LocateFirstPart(spool_.Get(), opening_);
  if (part.state != FirstPart::State::kFound) return false;
  std::optional<PendingFolderFile> target = PendingFolderFile::Create(folder_);
  if (!target) return false;
  const uint64_t bodyEnd = FileSize(spool_.Get());
  const std::optional<uint64_t> end = FindInFile(spool_.Get(), part.dataStart, closing_, false);
  const uint64_t dataEnd = end ? *end : (bodyEnd > part.dataStart ? bodyEnd : part.dataStart);
  if (!CopyData(spool_.Get(), part.dataStart, dataEnd - part.dataStart, target->Fd())) {
    return false;
  }
  return target->Commit(part.name);
}

}  // namespace lintaro
