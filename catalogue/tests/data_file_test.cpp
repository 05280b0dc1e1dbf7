/*
 * Tests the data file: exact bytes for the smallest tree, round trips of a sample tree, each
 * string length form, 8-bit Windows-1252 strings, refusal of damaged, truncated and over-nested
 * input, file reads across the buffer, the file's path and modes, and atomic replacement under a
 * concurrent reader. Bytes builds byte strings from int lists, Record builds one-record files, and
 * trees are compared field by field, parent pointers included.
 */
#include "catalogue/data_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/tests/test_folder.h"
#include "platform/unique_fd.h"

namespace lintaro {
namespace {

using testing::ScopedEnv;
using testing::TestFolder;

// Each int is cut to one char, so values 0x80 to 0xFF become bytes with the high bit set.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out += static_cast<char>(v);
  return out;
}

std::string AsString(const std::vector<char>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// The file of a tree that is only the root virtual folder "Home".
const std::string kHomeOnly =
    Bytes({0xFF, 0xFE, 0xFF, 0x04, 0x48, 0x00, 0x6F, 0x00, 0x6D, 0x00, 0x65,
           0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFE, 0xFF, 0x00, 0x01, 0x00,
           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});

// One record with the given title and path bytes (already encoded) and child count.
std::string Record(const std::string& title, const std::string& path, int32_t children) {
  // Four bytes, low first, as the archive reads an int32.
  const auto int32 = [](int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return Bytes({static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF),
                  static_cast<int>((u >> 16) & 0xFF), static_cast<int>(u >> 24)});
  };
  // Fields in file order: title, isVirtual 0, path, shared 1, allowUpload 0, child count.
  return title + int32(0) + path + int32(1) + int32(0) + int32(children);
}

// Three levels with a non-BMP title, so surrogate pairs are written and read, and a child with
// shared 0 and allowUpload 1, so values other than the defaults round trip.
std::unique_ptr<LintaroItem2> SampleTree() {
  auto root = DefaultShareTree();
  auto photos = std::make_unique<LintaroItem2>();
  photos->title = "Photos \xE2\x82\xAC \xF0\x9F\x98\x80";  // euro sign, an emoji (surrogate pair)
  auto year = std::make_unique<LintaroItem2>();
  year->title = "2009";
  year->isVirtual = 0;
  year->path = "/home/u/Pictures/2009";
  year->allowUpload = 1;
  year->shared = 0;
  photos->AddChild(std::move(year));
  root->AddChild(std::move(photos));
  auto file = std::make_unique<LintaroItem2>();
  file->title = "report.pdf";
  file->isVirtual = 0;
  file->path = "/home/u/report.pdf";
  root->AddChild(std::move(file));
  return root;
}

// Also checks that loading set each child's parent to the item holding it.
void ExpectSameTree(const LintaroItem2& a, const LintaroItem2& b) {
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.isVirtual, b.isVirtual);
  EXPECT_EQ(a.path, b.path);
  EXPECT_EQ(a.shared, b.shared);
  EXPECT_EQ(a.allowUpload, b.allowUpload);
  ASSERT_EQ(a.children.size(), b.children.size()) << a.title;
  for (size_t i = 0; i < a.children.size(); ++i) {
    EXPECT_EQ(b.children[i]->parent, &b);
    ExpectSameTree(*a.children[i], *b.children[i]);
  }
}

// The read tree writes back byte for byte, and DefaultShareTree gives the same bytes.
TEST(DataFileTest, HomeOnlyExampleReadsAndWritesBackIdentically) {
  LintaroItem2 root;
  ASSERT_TRUE(ParseTree(kHomeOnly, root));
  EXPECT_EQ(root.title, "Home");
  EXPECT_EQ(root.isVirtual, 1);
  EXPECT_EQ(root.path, "");
  EXPECT_EQ(root.shared, 1);
  EXPECT_EQ(root.allowUpload, 0);
  EXPECT_TRUE(root.children.empty());
  EXPECT_EQ(AsString(SerializeTree(root)), kHomeOnly);
  EXPECT_EQ(AsString(SerializeTree(*DefaultShareTree())), kHomeOnly);
}

// Writing the read tree again must give the same bytes as the first write.
TEST(DataFileTest, TreeRoundTrips) {
  const auto tree = SampleTree();
  const std::vector<char> bytes = SerializeTree(*tree);
  LintaroItem2 back;
  ASSERT_TRUE(ParseTree({bytes.data(), bytes.size()}, back));
  ExpectSameTree(*tree, back);
  EXPECT_EQ(SerializeTree(back), bytes);
}

// The children SampleTree gave the root are gone after loading a childless file.
TEST(DataFileTest, LoadingReplacesPresentChildren) {
  auto root = SampleTree();
  ASSERT_TRUE(ParseTree(kHomeOnly, *root));
  EXPECT_TRUE(root->children.empty());
}

struct LengthCase {
  size_t units;
  std::string prefix;  // the bytes after the FF FE FF mark
};
void PrintTo(const LengthCase& row, std::ostream* out) {
  *out << row.units << " units";
}

class StringLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(StringLengthTest, WritesTheLengthFormAndReadsItBack) {
  LintaroItem2 root;
  root.title = std::string(GetParam().units, 'x');
  const std::string bytes = AsString(SerializeTree(root));
  const std::string expected = Bytes({0xFF, 0xFE, 0xFF}) + GetParam().prefix;
  ASSERT_GE(bytes.size(), expected.size());
  EXPECT_EQ(bytes.substr(0, expected.size()), expected);
  // After the title's 2 bytes per unit come isVirtual, the empty path (FF FE FF 00), shared,
  // allowUpload and the child count, four bytes each.
  EXPECT_EQ(bytes.size(), expected.size() + 2 * GetParam().units + 4 + 4 + 4 + 4 + 4);
  LintaroItem2 back;
  ASSERT_TRUE(ParseTree(bytes, back));
  EXPECT_EQ(back.title, root.title);
}

// Cases at each boundary of WriteString: 254 is the last one-byte length, 255 the first 16-bit
// one, 0xFFFD the last 16-bit one and 0xFFFE the first 32-bit one.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringLengthTest,
    ::testing::Values(LengthCase{0, Bytes({0x00})}, LengthCase{254, Bytes({0xFE})},
                      LengthCase{255, Bytes({0xFF, 0xFF, 0x00})},
                      LengthCase{0xFFFD, Bytes({0xFF, 0xFD, 0xFF})},
                      LengthCase{0xFFFE, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})}));

// Windows-1252 0xE9 becomes é (C3 A9) and 0x80 the euro sign (E2 82 AC).
TEST(DataFileTest, ReadsEightBitStringsAsWindows1252) {
  // Title "Caf\xE9" with a one-byte length; path of 300 bytes with the 16-bit length form.
  const std::string title = Bytes({0x04, 'C', 'a', 'f', 0xE9});
  // FF then 2C 01 is the 16-bit length 0x012C, 300 bytes: 299 'p' and 0x80.
  const std::string path = Bytes({0xFF, 0x2C, 0x01}) + std::string(299, 'p') + Bytes({0x80});
  LintaroItem2 root;
  ASSERT_TRUE(ParseTree(Record(title, path, 0), root));
  EXPECT_EQ(root.title, "Caf\xC3\xA9");
  EXPECT_EQ(root.path, std::string(299, 'p') + "\xE2\x82\xAC");
}

TEST(DataFileTest, ReadsThirtyTwoAndSixtyFourBitLengths) {
  // Mark, FF, word FFFF, then the 32-bit count 2 for "ok".
  const std::string title32 =
      Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0, 0, 0, 'o', 0, 'k', 0});
  // Mark, FF, FFFF, FFFFFFFF, then the 64-bit count 1 for "/".
  const std::string path64 = Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0x01, 0,    0,    0,    0,    0,    0,    0,    '/',  0});
  LintaroItem2 root;
  ASSERT_TRUE(ParseTree(Record(title32, path64, 0), root));
  EXPECT_EQ(root.title, "ok");
  EXPECT_EQ(root.path, "/");
}

// `empty` is a zero-length 8-bit string. 2^31 units hits the cap; 0x7FFFFFFF is under it but needs
// more bytes than remain; 0x20 bytes with one present runs short; three children promised with one
// given; and 0x7FFFFFFF children fails at the first missing record.
TEST(DataFileTest, DamagedFilesFail) {
  const std::string empty = Bytes({0});
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"Nothing", ""},
      {"SixtyFourBitLengthOf2Pow31", Record(Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                   0xFF, 0xFF, 0, 0, 0, 0x80, 0, 0, 0, 0}),
                                            empty, 0)},
      {"HugeThirtyTwoBitLength",
       Record(Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), empty, 0)},
      {"LengthLongerThanTheFile", Record(Bytes({0x20, 'a'}), empty, 0)},
      {"ChildrenMissing", Record(empty, empty, 3) + Record(empty, empty, 0)},
      {"HugeChildCount", Record(empty, empty, 0x7FFFFFFF)},
  };
  for (const auto& row : cases) {
    LintaroItem2 root;
    EXPECT_FALSE(ParseTree(row.bytes, root)) << row.name;
  }
}

// Each prefix shorter than the whole file lacks some field, so every cut must fail.
TEST(DataFileTest, EveryTruncationFails) {
  const std::vector<char> bytes = SerializeTree(*SampleTree());
  for (size_t length = 0; length < bytes.size(); ++length) {
    LintaroItem2 root;
    EXPECT_FALSE(ParseTree({bytes.data(), length}, root)) << length << " bytes";
  }
}

// Bytes after the root's subtree are ignored, and a child count of -5 reads no children.
TEST(DataFileTest, TrailingBytesAndNegativeCountsAreTolerated) {
  LintaroItem2 root;
  ASSERT_TRUE(ParseTree(kHomeOnly + "garbage", root));
  EXPECT_EQ(root.title, "Home");
  const std::string empty = Bytes({0});
  ASSERT_TRUE(ParseTree(Record(empty, empty, -5), root));
  EXPECT_TRUE(root.children.empty());
}

TEST(DataFileTest, NestingIsBounded) {
  const std::string empty = Bytes({0});
  // A chain of `depth` records, each with one child except the last.
  const auto chain = [&](int depth) {
    std::string bytes;
    for (int i = 1; i < depth; ++i) bytes += Record(empty, empty, 1);
    return bytes + Record(empty, empty, 0);
  };
  LintaroItem2 root;
  // 2000 levels pass and one more fails; 200000 fails at level 2001, long before the recursion
  // could grow deep.
  EXPECT_TRUE(ParseTree(chain(Archive::kMaxDepth), root));
  EXPECT_FALSE(ParseTree(chain(Archive::kMaxDepth + 1), root));
  EXPECT_FALSE(ParseTree(chain(200000), root)) << "a crafted file cannot exhaust the stack";
}

// 5000 bytes of title exceed the 4096-byte buffer, so ReadExactly must refill in the middle of a
// string.
TEST(DataFileTest, FileArchiveReadsAcrossItsBuffer) {
  // Titles longer than the 4096-byte buffer make every read cross a refill.
  auto root = SampleTree();
  root->children[0]->title = std::string(5000, 'a');
  root->children[1]->path = std::string(3000, 'b') + "\xC3\xA9";
  TestFolder folder;
  const std::string path = folder / "Lintaro.dat";
  ASSERT_TRUE(WriteShareDataFile(*root, path));
  LintaroItem2 back;
  ASSERT_TRUE(ReadShareDataFile(back, path));
  ExpectSameTree(*root, back);
}

TEST(DataFileTest, DataFilePathFollowsDataHome) {
  TestFolder folder;
  // The trailing '/' in XDG_DATA_HOME must not give a doubled separator.
  ScopedEnv data("XDG_DATA_HOME", folder.Path() + "/");
  EXPECT_EQ(DataFilePath(), folder / "Lintaro/Lintaro.dat");
}

TEST(DataFileTest, WriteCreatesPrivateFileAndReaderFindsIt) {
  TestFolder folder;
  ScopedEnv data("XDG_DATA_HOME", folder / "data");
  LintaroItem2 root;
  // The data folder does not exist yet, so reading fails.
  EXPECT_FALSE(ReadShareDataFile(root)) << "no file yet";

  const auto tree = SampleTree();
  ASSERT_TRUE(WriteShareDataFile(*tree));
  struct stat st {};
  ASSERT_EQ(::stat(DataFilePath().c_str(), &st), 0);
  // Modes are compared on the permission bits only.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat((folder / "data/Lintaro").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  LintaroItem2 back;
  ASSERT_TRUE(ReadShareDataFile(back));
  ExpectSameTree(*tree, back);
}

// The writer replaces the file while a reader reads it: every read must see one whole
// tree, the old or the new, never a mix or a cut file.
TEST(DataFileTest, ReadersNeverSeeAPartialFileWhileItIsReplaced) {
  TestFolder folder;
  const std::string path = folder / "Lintaro.dat";
  auto small = DefaultShareTree();
  auto large = SampleTree();
  large->children[0]->title = std::string(200000, 'L');  // many buffers long
  ASSERT_TRUE(WriteShareDataFile(*small, path));

  constexpr int kWrites = 60;
  // Bounds the loop if the writer runs long.
  constexpr int kMaxReads = 20000;
  std::atomic<bool> writing = true;
  std::thread writer([&] {
    for (int i = 0; i < kWrites; ++i) {
      EXPECT_TRUE(WriteShareDataFile(i % 2 == 0 ? *large : *small, path));
    }
    writing = false;
  });
  for (int i = 0; writing && i < kMaxReads; ++i) {
    LintaroItem2 root;
    if (!ReadShareDataFile(root, path)) {
      ADD_FAILURE() << "read " << i << " saw a partial file";
      break;
    }
    // An empty child list is the small tree, which holds no more to compare.
    if (!root.children.empty()) ExpectSameTree(*large, root);
  }
  writer.join();
}

// A folder, a missing file, a cut file, an empty file and a pipe all fail. The pipe is refused by
// the regular-file test before open, so the read never blocks.
TEST(DataFileTest, ReaderRefusesFoldersAndDamagedFiles) {
  TestFolder folder;
  LintaroItem2 root;
  EXPECT_FALSE(ReadShareDataFile(root, folder.MakeFolder("Lintaro.dat")));
  EXPECT_FALSE(ReadShareDataFile(root, folder / "missing.dat"));
  EXPECT_FALSE(ReadShareDataFile(root, folder.Write("short.dat", kHomeOnly.substr(0, 20))));
  EXPECT_FALSE(ReadShareDataFile(root, folder.Write("empty.dat", "")));
  ASSERT_EQ(::mkfifo((folder / "pipe.dat").c_str(), 0600), 0);
  EXPECT_FALSE(ReadShareDataFile(root, folder / "pipe.dat")) << "must not block on a pipe";
}

TEST(DataFileTest, ArchiveStoresToAFileThroughItsBuffer) {
  TestFolder folder;
  const std::string path = folder / "out";
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  ASSERT_TRUE(fd);
  Archive archive = Archive::StoringToFile(fd.Get());
  EXPECT_TRUE(archive.IsStoring());
  // 3000 int32 values are 12000 bytes, more than the 4096-byte buffer, so WriteExactly flushes
  // twice in the middle and Flush() sends the last 3808.
  for (int i = 0; i < 3000; ++i) archive.WriteInt32(i);
  archive.Flush();
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  ASSERT_EQ(bytes.size(), 12000u);
  Archive reader = Archive::LoadingFrom(bytes);
  EXPECT_FALSE(reader.IsStoring());
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(reader.ReadInt32(), i);
  // All 12000 bytes were read, so one byte more throws.
  EXPECT_THROW(reader.ReadByte(), DataFileError);
}

}  // namespace
}  // namespace lintaro
