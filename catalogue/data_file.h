#pragma once
// The share data file "Lintaro.dat": the root item's record followed depth first by its
// descendants' records, little-endian, no header. Readers and the writer never see each
// other's partial work because the writer replaces the file atomically.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/share_item.h"

namespace lintaro {

// Raised by an Archive for a read past the end or a length that cannot be; it ends the
// whole read.
class DataFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Buffered reader or writer of the data file's byte format, over bytes in memory or an
// open file descriptor (not owned), with a 4096-byte buffer for files.
class Archive {
 public:
  static constexpr size_t kBufferSize = 4096;
  // Deeper trees are taken as damaged, so that a crafted file cannot exhaust the stack.
  static constexpr int kMaxDepth = 2000;

  // Loading from bytes that must outlive the archive.
  static Archive LoadingFrom(std::string_view bytes);
  // Loading from an open file, from its current position to its end.
  static Archive LoadingFromFile(int fd);
  // Storing into memory; TakeBytes() gives the result.
  static Archive StoringToMemory();
  // Storing into an open file; call Flush() at the end.
  static Archive StoringToFile(int fd);

  Archive(Archive&&) noexcept = default;
  Archive& operator=(Archive&&) noexcept = default;

  bool IsStoring() const { return storing_; }

  // Loading. Each throws DataFileError when the bytes run out or a length cannot be.
  uint8_t ReadByte();
  uint16_t ReadUInt16();
  uint32_t ReadUInt32();
  int32_t ReadInt32();
  uint64_t ReadUInt64();
  // A string in either form (16-bit with the FF FE FF mark, or 8-bit Windows-1252), as UTF-8.
  std::string ReadString();

  // Storing. Each throws DataFileError when the file cannot be written.
  void WriteByte(uint8_t value);
  void WriteUInt16(uint16_t value);
  void WriteUInt32(uint32_t value);
  void WriteInt32(int32_t value);
  void WriteUInt64(uint64_t value);
  // Always the 16-bit form: FF FE FF, the length in code units, the code units.
  void WriteString(std::string_view utf8);
  void Flush();
  std::vector<char> TakeBytes();

  // Nesting of records, for the depth bound: throws DataFileError past kMaxDepth.
  void EnterRecord();
  void LeaveRecord() { --depth_; }

 private:
  Archive() = default;
  void ReadExactly(char* out, size_t count);
  void WriteExactly(const char* data, size_t count);
  // Bytes still to come when loading (for refusing a length larger than what is left).
  uint64_t Remaining() const;
  void Refill();

  bool storing_ = false;
  int fd_ = -1;
  std::string_view source_;   // loading from memory
  size_t position_ = 0;       // in source_ or in buffer_
  std::vector<char> buffer_;  // file buffer, or the whole output when storing to memory
  size_t bufferFill_ = 0;
  uint64_t fileRemaining_ = 0;  // loading from a file: bytes not yet in the buffer
  int depth_ = 0;
};

// DataHome()/Lintaro/Lintaro.dat, with doubled '/' collapsed.
std::string DataFilePath();

// Fills an empty root from the data file (DataFilePath() or `path`). False when the file is
// missing, is a folder, cannot be opened in 3 tries 100 ms apart, or is short or damaged;
// the caller then discards the partly filled tree.
bool ReadShareDataFile(LintaroItem2& root);
bool ReadShareDataFile(LintaroItem2& root, const std::string& path);

// Writes the tree atomically with mode 0600, creating the folder (0700) when missing.
// Used by the desktop program and by lintarod alike.
bool WriteShareDataFile(const LintaroItem2& root, const std::string& path = DataFilePath());

// A root virtual folder "Home" with no children: what a missing file stands for.
std::unique_ptr<LintaroItem2> DefaultShareTree();

// The file's bytes for a tree, and back (false on short or damaged bytes).
std::vector<char> SerializeTree(const LintaroItem2& root);
bool ParseTree(std::string_view bytes, LintaroItem2& root);

}  // namespace lintaro
