#pragma once
// Turns an upload's body into the stored file. The body first goes to the spool file; as
// soon as the first part's head has been seen there (the usual case: it comes in the first
// packet), the rest of the data goes straight into the new file in the target folder, so
// that a large upload is written to disk once and never copied. A body whose first part
// cannot be read that early is spooled whole and taken apart once it is complete. Either
// way the stored file is the same, and it gets its name only when it is whole.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"
#include "server/upload_spool.h"
#include "server/upload_target.h"

namespace lintaro {

// Where the first part's data starts in a body file and the name it is to be stored under.
struct FirstPart {
  enum class State {
    kIncomplete,  // no opening delimiter, or no blank line after it (yet)
    kUnnamed,     // a head without a file name that the folder can take
    kFound,
  };
  State state = State::kIncomplete;
  uint64_t dataStart = 0;
  std::string name;
};

// The first part of the body in `file`: the opening delimiter `opening` found in any letter
// case, the first blank line after it, and the name from the part head between them.
FirstPart LocateFirstPart(int file, std::string_view opening);

class UploadWriter : public BodySink {
 public:
  UploadWriter(std::string folder, std::string_view boundary, UniqueFd spool);

  bool Take(std::string_view bytes) override;

  // Once the whole body has been taken: stores the first part's data, which runs up to the
  // first closing delimiter or to the end of the body, under its name. False when the body
  // has no usable first part or the file cannot be stored; nothing is then changed.
  bool StoreFile();

 private:
  enum class Mode { kLooking, kSpooling, kStreaming };

  // Looks for the first part's head in what has been spooled so far and, when it is there,
  // moves the data seen so far into the target and streams from then on.
  void LookForFirstPart();
  bool StoreFromSpool();
  // Streaming: writes the bytes to the target, watches them for the closing delimiter and
  // starts their way to the disk early, so that the final flush has little left to do.
  bool Stream(std::string_view bytes);
  // Notes the first closing delimiter among `bytes`, which follow the `written` bytes
  // already in the target.
  void WatchForClosing(std::string_view bytes);

  std::string folder_;
  std::string opening_;
  std::string closing_;
  UniqueFd spool_;
  uint64_t spooled_ = 0;
  // Looks are made at doubling sizes, so that a body sent in tiny pieces is not searched
  // from its start again at every piece.
  uint64_t nextLook_ = 0;
  Mode mode_ = Mode::kLooking;
  std::optional<PendingFolderFile> target_;
  std::string name_;
  uint64_t written_ = 0;       // bytes in the target
  uint64_t flushStarted_ = 0;  // bytes whose writing back has been started
  std::string tail_;           // the target's last bytes, for a delimiter across two packets
  std::optional<uint64_t> closingAt_;  // in the target, once seen
};

}  // namespace lintaro
