// The upload's body as it streams in: the writer takes it in pieces and stores the first
// part's data under its name. Checked against a plain in-memory reading of the same body,
// and against itself fed in one piece, since the writer switches from spooling to streaming
// at a point that depends on how the body was cut.
//
// Input layout: the first byte picks the piece size (1 to 64 bytes), the rest is the body;
// the boundary is "xYz".

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "server/upload_parts.h"
#include "server/upload_spool.h"
#include "server/upload_writer.h"

namespace {

constexpr std::string_view kBoundary = "xYz";
// Longer names than this the folder refuses.
constexpr size_t kMaxNameBytes = 255;

struct Folder {
  std::string path;
  Folder() {
    std::string pattern = std::filesystem::temp_directory_path() / "lintaro-fuzz-upload-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~Folder() { std::filesystem::remove_all(path); }

  // Every entry's name and bytes, then an empty folder again.
  std::set<std::pair<std::string, std::string>> TakeAll() const {
    std::set<std::pair<std::string, std::string>> entries;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      std::string bytes;
      if (FILE* file = std::fopen(entry.path().c_str(), "rb")) {
        char chunk[4096];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
          bytes.append(chunk, got);
        }
        std::fclose(file);
      }
      entries.emplace(entry.path().filename(), std::move(bytes));
    }
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      std::filesystem::remove_all(entry.path());
    }
    return entries;
  }
};

size_t FindIgnoringCase(std::string_view text, std::string_view pattern, size_t from) {
  for (size_t at = from; at + pattern.size() <= text.size(); ++at) {
    bool match = true;
    for (size_t i = 0; i < pattern.size() && match; ++i) {
      const char a = text[at + i];
      match = a != '\0' && std::tolower(static_cast<unsigned char>(a)) ==
                               std::tolower(static_cast<unsigned char>(pattern[i]));
    }
    if (match) return at;
  }
  return std::string_view::npos;
}

// What the folder must hold after the body was stored: the first part's data under its name,
// or nothing.
std::set<std::pair<std::string, std::string>> Expected(std::string_view body) {
  const std::string opening = "--" + std::string(kBoundary);
  const std::string closing = "\r\n--" + std::string(kBoundary) + "--";
  const size_t delimiter = FindIgnoringCase(body, opening, 0);
  if (delimiter == std::string_view::npos) return {};
  const size_t blankLine = body.find("\r\n\r\n", delimiter);
  if (blankLine == std::string_view::npos) return {};
  const size_t dataStart = blankLine + 4;
  const size_t headStart = delimiter + opening.size();
  if (headStart > dataStart) return {};
  const auto sent = lintaro::FindPartFileName(body.substr(headStart, dataStart - headStart));
  const auto name = sent ? lintaro::UploadFileName(*sent) : std::nullopt;
  if (!name || name->size() > kMaxNameBytes) return {};
  const size_t end = dataStart < body.size() ? body.find(closing, dataStart) : body.size();
  return {{*name, std::string(body.substr(dataStart, end - dataStart))}};
}

// Feeds the body in pieces of `piece` bytes and stores it; the folder's entries once the
// writer is gone, as the server leaves them when the request ends. (A writer whose store
// failed keeps its hidden, unfinished file until it is destroyed.)
std::set<std::pair<std::string, std::string>> Store(const Folder& folder, std::string_view body,
                                                    size_t piece, bool& stored) {
  {
    lintaro::UploadWriter writer(folder.path, kBoundary, lintaro::CreateUploadTempFile());
    bool taken = true;
    for (size_t at = 0; at < body.size() && taken; at += piece) {
      taken = writer.Take(body.substr(at, piece));
    }
    stored = taken && writer.StoreFile();
  }
  return folder.TakeAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Folder folder;
  if (size < 1) return 0;
  const size_t piece = 1 + data[0] % 64;
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);

  bool storedInPieces = false;
  bool storedWhole = false;
  const auto inPieces = Store(folder, body, piece, storedInPieces);
  const auto whole = Store(folder, body, body.size() + 1, storedWhole);
  const auto expected = Expected(body);
  if (inPieces != whole || storedInPieces != storedWhole) __builtin_trap();
  if (inPieces != expected || storedInPieces != !expected.empty()) __builtin_trap();
  return 0;
}
