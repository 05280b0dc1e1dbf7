// The upload's body into the stored file, whichever way the body is cut into packets.

#include "server/upload_writer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "server/tests/upload_case_name.h"
#include "server/upload_spool.h"

namespace lintaro {
namespace {

// One table row: the boundary as it would come from Content-Type, the whole request body, and the
// bytes the stored file must hold, with `why` naming the case.
struct WriterCase {
  const char* why;
  std::string boundary;
  std::string body;
  std::optional<std::string> stored;  // nothing: StoreFile fails and nothing is stored
  // No row sets this, so every stored case is expected under "f.txt", the name kHead carries.
  std::string name = "f.txt";
};

const std::string kHead =
    "Content-Disposition: form-data; name=\"file\"; filename=\"f.txt\"\r\n"
    "Content-Type: text/plain\r\n\r\n";
const std::string kPreamble(1100000, 'p');  // longer than the early search looks

// The rows set the writer's rules. The opening delimiter matches in any letter case. The data ends
// only at CRLF, "--", the boundary in its exact case and "--", so "--XyZ-b", a lower-case closing
// line or a second part's delimiter stay in the data. Without a closing delimiter the data runs to
// the end. The boundary is used as given, quotes included. A head without a blank line or without
// filename=, or with a name that is refused, stores nothing.
const WriterCase kWriterCases[] = {
    {"one part", "XyZ", "--XyZ\r\n" + kHead + "data\r\n--XyZ--\r\n", "data"},
    {"empty data", "XyZ", "--XyZ\r\n" + kHead + "\r\n--XyZ--\r\n", ""},
    {"delimiter-like bytes in the data", "XyZ",
     "--XyZ\r\n" + kHead + "a\r\n--XyZ-b\r\n--xyz--c\r\n--XyZ--\r\n", "a\r\n--XyZ-b\r\n--xyz--c"},
    {"no closing delimiter: to the end", "XyZ", "--XyZ\r\n" + kHead + "tail", "tail"},
    {"opening delimiter in another case", "XyZ", "--XYZ\r\n" + kHead + "d\r\n--XyZ--\r\n", "d"},
    {"later parts stay in the data", "XyZ",
     "--XyZ\r\n" + kHead + "1\r\n--XyZ\r\n" + kHead + "2\r\n--XyZ--\r\n",
     "1\r\n--XyZ\r\n" + kHead + "2"},
    {"part head after a long preamble", "XyZ",
     kPreamble + "\r\n--XyZ\r\n" + kHead + "late\r\n--XyZ--\r\n", "late"},
    {"quoted boundary is not found", "\"XyZ\"", "--XyZ\r\n" + kHead + "d\r\n--XyZ--\r\n",
     std::nullopt},
    {"no blank line", "XyZ", "--XyZ\r\nContent-Disposition: form-data; filename=\"f.txt\"",
     std::nullopt},
    {"no file name", "XyZ", "--XyZ\r\nContent-Disposition: form-data\r\n\r\nd\r\n--XyZ--\r\n",
     std::nullopt},
    {"name the folder cannot hold", "XyZ",
     "--XyZ\r\nContent-Disposition: form-data; filename=\"..\"\r\n\r\nd\r\n--XyZ--\r\n",
     std::nullopt},
};

// Serves the table-driven test and the two plain tests alike; each run gets a fresh mkdtemp folder
// that TearDown removes.
class UploadWriterTest : public testing::TestWithParam<WriterCase> {
 protected:
  void SetUp() override {
    std::string pattern = std::filesystem::temp_directory_path() / "upload-writer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      names.insert(entry.path().filename());
    }
    return names;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(folder_ + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::string folder_;
};

// Every place where the first packet could end, near the start where the part head is, and
// a few far into the body; the rest comes whole or in small pieces, so that delimiters are
// also cut across packets.
TEST_P(UploadWriterTest, StoresTheSameWhereverThePacketsEnd) {
  const WriterCase& c = GetParam();
  const std::string_view body = c.body;
  std::set<size_t> cuts;
  // kHead is 91 bytes, so with "--XyZ\r\n" the data of the plain rows starts at byte 98. Cuts 0 to
  // 160 therefore split the opening delimiter and the part head at every byte; in the preamble row
  // they all fall inside the preamble.
  for (size_t cut = 0; cut <= std::min<size_t>(body.size(), 160); ++cut) cuts.insert(cut);
  cuts.insert(body.size() / 2);
  // Three bytes before the end falls inside a closing "--\r\n". For bodies of 160 bytes or less,
  // both added cuts are already in the set.
  cuts.insert(body.size() > 3 ? body.size() - 3 : 0);
  std::vector<size_t> pieceSizes = {body.size()};
  // Pieces of 1 and 7 bytes cut the 7-byte "--XyZ\r\n" and the closing delimiter at every offset.
  // The 1.1 MB preamble row only gets whole rests, since 1-byte pieces would mean over a million
  // Take calls per cut.
  if (body.size() < 4096) pieceSizes.insert(pieceSizes.end(), {1, 7});
  for (const size_t cut : cuts) {
    for (const size_t pieceSize : pieceSizes) {
      const std::string where = std::string(c.why) + ", cut at " + std::to_string(cut) +
                                ", pieces of " + std::to_string(pieceSize);
      // All rounds share the folder, so the file stored by the previous round is removed first;
      // otherwise a stale file could satisfy the checks.
      std::filesystem::remove(folder_ + "/" + c.name);
      UploadWriter writer(folder_, c.boundary, CreateUploadTempFile());
      // A cut of 0 hands Take an empty first packet, which must still succeed.
      ASSERT_TRUE(writer.Take(body.substr(0, cut))) << where;
      for (size_t at = cut; at < body.size(); at += pieceSize) {
        ASSERT_TRUE(writer.Take(body.substr(at, pieceSize))) << where;
      }
      // StoreFile must succeed exactly for rows that expect bytes. When it fails, the folder must
      // stay empty.
      EXPECT_EQ(writer.StoreFile(), c.stored.has_value()) << where;
      if (c.stored) {
        EXPECT_EQ(Names(), std::set<std::string>{c.name}) << where;
        EXPECT_EQ(Read(c.name), *c.stored) << where;
      } else {
        EXPECT_EQ(Names(), std::set<std::string>{}) << where;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, UploadWriterTest, testing::ValuesIn(kWriterCases),
                         upload_test::ByWhy());

// The writer is destroyed partway through the data without StoreFile: the earlier "f.txt" must
// keep its contents and nothing else may appear.
TEST_F(UploadWriterTest, AbandonedUploadLeavesNothing) {
  std::ofstream(folder_ + "/f.txt") << "old";
  {
    UploadWriter writer(folder_, "XyZ", CreateUploadTempFile());
    ASSERT_TRUE(writer.Take("--XyZ\r\n" + kHead + std::string(100000, 'n')));
  }
  EXPECT_EQ(Names(), std::set<std::string>{"f.txt"});
  EXPECT_EQ(Read("f.txt"), "old");
}

// An empty UniqueFd is what the writer gets when no spool file could be made; the very first Take
// must then fail.
TEST_F(UploadWriterTest, NoSpoolFileIsAFailedWrite) {
  UploadWriter writer(folder_, "XyZ", UniqueFd());
  EXPECT_FALSE(writer.Take("--XyZ\r\n"));
}

}  // namespace
}  // namespace lintaro
