/*
 * Reads and writes the data file's little-endian integers and length-prefixed strings, over bytes
 * in memory or over a file descriptor. A memory loader reads straight from source_. A file loader
 * refills buffer_ and counts the bytes not yet fetched in fileRemaining_, so Remaining() knows how
 * much is left without reading ahead. A memory writer appends every byte to buffer_, while a file
 * writer fills buffer_ and hands it to write() through Flush(). Each multi-byte value is built
 * from or split into bytes low first, and reads check Remaining() first, so short input throws
 * DataFileError instead of running past the end.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "catalogue/data_file.h"
#include "platform/text.h"

namespace lintaro {
namespace {

// Lengths of 2^31 and more are what a damaged file holds, never a real title or path.
constexpr uint64_t kMaxStringLength = uint64_t{1} << 31;

}  // namespace

Archive Archive::LoadingFrom(std::string_view bytes) {
  Archive archive;
  archive.source_ = bytes;
  return archive;
}

// The bytes to load are the file's size less the current offset; a descriptor already at or past
// its end gives zero, so the first read throws.
Archive Archive::LoadingFromFile(int fd) {
  Archive archive;
  archive.fd_ = fd;
  archive.buffer_.resize(kBufferSize);
  struct stat st {};
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  // A failing fstat or lseek ends the load at construction, before any byte is read.
  if (::fstat(fd, &st) != 0 || at < 0) throw DataFileError("cannot read the data file");
  archive.fileRemaining_ = st.st_size > at ? static_cast<uint64_t>(st.st_size - at) : 0;
  return archive;
}

Archive Archive::StoringToMemory() {
  Archive archive;
  archive.storing_ = true;
  return archive;
}

Archive Archive::StoringToFile(int fd) {
  Archive archive;
  archive.storing_ = true;
  archive.fd_ = fd;
  archive.buffer_.resize(kBufferSize);
  return archive;
}

uint64_t Archive::Remaining() const {
  if (fd_ < 0) return source_.size() - position_;
  // Unread bytes in the buffer plus bytes not yet fetched; a 10000-byte file after its first
  // refill gives 0 + 5904 at position 4096, then 4095 + 5904 after one more byte.
  return (bufferFill_ - position_) + fileRemaining_;
}

void Archive::Refill() {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    // A read cut short by a signal is retried; a zero read, a file shorter than fstat reported,
    // throws instead of looping.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw DataFileError("unexpected end of the data file");
    bufferFill_ = static_cast<size_t>(got);
    position_ = 0;
    // The min keeps the counter at zero rather than wrapping when read returns more bytes than
    // were counted.
    fileRemaining_ -= std::min<uint64_t>(fileRemaining_, bufferFill_);
    return;
  }
}

void Archive::ReadExactly(char* out, size_t count) {
  // Checked once up front, so the memory copy never passes source_'s end and the file loop only
  // refills while bytes are known to exist.
  if (count > Remaining()) throw DataFileError("unexpected end of the data file");
  if (fd_ < 0) {
    std::memcpy(out, source_.data() + position_, count);
    position_ += count;
    return;
  }
  while (count > 0) {
    if (position_ == bufferFill_) Refill();
    const size_t take = std::min(count, bufferFill_ - position_);
    std::memcpy(out, buffer_.data() + position_, take);
    position_ += take;
    out += take;
    count -= take;
  }
}

uint8_t Archive::ReadByte() {
  char byte = 0;
  ReadExactly(&byte, 1);
  return static_cast<uint8_t>(byte);
}

uint16_t Archive::ReadUInt16() {
  // The low byte goes into a variable first because C++ leaves the evaluation order of the two
  // operands of | unspecified.
  const uint16_t low = ReadByte();
  return static_cast<uint16_t>(low | (ReadByte() << 8));
}

uint32_t Archive::ReadUInt32() {
  const uint32_t low = ReadUInt16();
  return low | (uint32_t{ReadUInt16()} << 16);
}

int32_t Archive::ReadInt32() {
  return static_cast<int32_t>(ReadUInt32());
}

uint64_t Archive::ReadUInt64() {
  const uint64_t low = ReadUInt32();
  return low | (uint64_t{ReadUInt32()} << 32);
}

std::string Archive::ReadString() {
  bool wide = false;
  // Length forms: a byte below FF; FF then a 16-bit word; word FFFF then 32 bits; 32-bit FFFFFFFF
  // then 64 bits. After FF the word FFFE instead marks a 16-bit string, whose length restarts with
  // a byte, so FF FE FF 05 means five units.
  uint64_t length = ReadByte();
  if (length == 0xFF) {
    uint16_t word = ReadUInt16();
    if (word == 0xFFFE) {
      // The mark of a 16-bit string; the length starts again with one byte.
      wide = true;
      length = ReadByte();
      if (length == 0xFF) word = ReadUInt16();
    }
    // For 255 units the bytes after the mark are FF then FF 00: the byte FF sends the length to
    // the word 0x00FF.
    if (length == 0xFF) {
      length = word;
      if (word == 0xFFFF) {
        length = ReadUInt32();
        if (length == 0xFFFFFFFF) length = ReadUInt64();
      }
    }
  }
  // Refused before anything is allocated, so a damaged length cannot ask for gigabytes.
  const uint64_t byteCount = wide ? length * 2 : length;
  // The cap is tested on the length first, so a wide count huge enough for its doubling to wrap is
  // still refused by the first test.
  if (length >= kMaxStringLength || byteCount > Remaining()) {
    throw DataFileError("impossible string length in the data file");
  }
  if (!wide) {
    std::string bytes(static_cast<size_t>(length), '\0');
    ReadExactly(bytes.data(), bytes.size());
    // Bytes of the 8-bit form are taken as Windows-1252 and converted to UTF-8.
    return Cp1252ToUtf8(bytes);
  }
  std::u16string units(static_cast<size_t>(length), u'\0');
  for (char16_t& unit : units) unit = ReadUInt16();
  return Utf16ToUtf8(units);
}

void Archive::WriteExactly(const char* data, size_t count) {
  if (fd_ < 0) {
    // A memory writer grows buffer_ to the whole output; bufferFill_ is not used in this mode.
    buffer_.insert(buffer_.end(), data, data + count);
    return;
  }
  while (count > 0) {
    // The buffer is written out only when full, so 10000 bytes go out as 4096 and 4096, with 1808
    // left buffered until the next Flush().
    if (bufferFill_ == buffer_.size()) Flush();
    const size_t take = std::min(count, buffer_.size() - bufferFill_);
    std::memcpy(buffer_.data() + bufferFill_, data, take);
    bufferFill_ += take;
    data += take;
    count -= take;
  }
}

void Archive::WriteByte(uint8_t value) {
  const char byte = static_cast<char>(value);
  WriteExactly(&byte, 1);
}

void Archive::WriteUInt16(uint16_t value) {
  WriteByte(static_cast<uint8_t>(value & 0xFF));
  WriteByte(static_cast<uint8_t>(value >> 8));
}

void Archive::WriteUInt32(uint32_t value) {
  WriteUInt16(static_cast<uint16_t>(value & 0xFFFF));
  WriteUInt16(static_cast<uint16_t>(value >> 16));
}

void Archive::WriteInt32(int32_t value) {
  WriteUInt32(static_cast<uint32_t>(value));
}

void Archive::WriteUInt64(uint64_t value) {
  WriteUInt32(static_cast<uint32_t>(value & 0xFFFFFFFF));
  WriteUInt32(static_cast<uint32_t>(value >> 32));
}

void Archive::WriteString(std::string_view utf8) {
  // The length written counts UTF-16 code units, not bytes: an emoji counts as two.
  const std::u16string units = Utf8ToUtf16(utf8);
  const uint64_t length = units.size();
  // Every string gets the 16-bit mark, even pure ASCII.
  WriteByte(0xFF);
  WriteUInt16(0xFFFE);
  // The forms mirror ReadString: 254 units give FE; 255 give FF FF 00; from 0xFFFE on, the word
  // FFFF and a 32-bit count follow.
  if (length < 0xFF) {
    WriteByte(static_cast<uint8_t>(length));
  } else {
    WriteByte(0xFF);
    if (length < 0xFFFE) {
      WriteUInt16(static_cast<uint16_t>(length));
    } else {
      WriteUInt16(0xFFFF);
      if (length < 0xFFFFFFFF) {
        WriteUInt32(static_cast<uint32_t>(length));
      } else {
        WriteUInt32(0xFFFFFFFF);
        WriteUInt64(length);
      }
    }
  }
  for (const char16_t unit : units) WriteUInt16(unit);
}

void Archive::Flush() {
  // A loader or a memory writer has nothing to send.
  if (fd_ < 0 || !storing_) return;
  size_t done = 0;
  while (done < bufferFill_) {
    const ssize_t written = ::write(fd_, buffer_.data() + done, bufferFill_ - done);
    // A partial write continues from `done` until the whole fill is out.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw DataFileError("cannot write the data file");
    done += static_cast<size_t>(written);
  }
  // Cleared only after every byte is written; a throw leaves the fill as it was.
  bufferFill_ = 0;
}

std::vector<char> Archive::TakeBytes() {
  // The whole output of a memory writer; buffer_ is left in a moved-from state.
  return std::move(buffer_);
}

void Archive::EnterRecord() {
  // Counted before the test: records nested 2000 deep pass, and entering the 2001st throws.
  if (++depth_ > kMaxDepth) throw DataFileError("share tree nested too deeply");
}

}  // namespace lintaro
