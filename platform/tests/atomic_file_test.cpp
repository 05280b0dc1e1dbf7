/*
 * Tests WriteFileAtomically and MakeFolders, each in a fresh TestFolder. Besides contents and
 * mode, the tests count the folder's entries afterwards, since a leftover temporary file would
 * show up as an extra entry.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "platform/tests/test_folder.h"

namespace lintaro {
namespace {

using testing::TestFolder;

size_t EntriesIn(const std::string& folder) {
  size_t count = 0;
  // Counts direct entries, hidden ones included; directory_iterator leaves out "." and "..".
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

std::string Contents(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
  return bytes;
}

TEST(WriteFileAtomicallyTest, CreatesAndReplacesWithMode0600) {
  TestFolder folder;
  const std::string path = folder / "data";
  ASSERT_TRUE(WriteFileAtomically(path, "first"));
  // The explicit length of 7 keeps the embedded zero byte, so the test checks that it is written
  // and read back.
  ASSERT_TRUE(WriteFileAtomically(path, std::string("sec\0ond", 7)));
  EXPECT_EQ(Contents(path), std::string("sec\0ond", 7));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The 07777 mask includes the setuid, setgid and sticky bits, so only exactly 0600 passes.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(EntriesIn(folder.Path()), 1u) << "no temporary file is left";
}

// A write that fails part-way (here: the file size limit, which stops root too) must leave
// the old file whole and no temporary file.
TEST(WriteFileAtomicallyTest, FailedWriteKeepsTheOldFile) {
  TestFolder folder;
  const std::string path = folder / "data";
  ASSERT_TRUE(WriteFileAtomically(path, "old contents"));

  // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; with the signal
  // ignored, the write fails with an error instead.
  auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit small = previous;
  // The old 12-byte file was written before the limit, and the 4096-byte write must cross 64
  // bytes.
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool written = WriteFileAtomically(path, std::string(4096, 'x'), 0600, &error);
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(written);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Contents(path), "old contents");
  EXPECT_EQ(EntriesIn(folder.Path()), 1u);
}

TEST(WriteFileAtomicallyTest, ReadOnlyFolderKeepsTheOldFile) {
  // root is not held back by a folder's missing write permission.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TestFolder folder;
  const std::string path = folder / "data";
  ASSERT_TRUE(WriteFileAtomically(path, "old"));
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0500), 0);
  EXPECT_FALSE(WriteFileAtomically(path, "new"));
  // Write permission is restored before the checks so the folder is writable again.
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0700), 0);
  EXPECT_EQ(Contents(path), "old");
  EXPECT_EQ(EntriesIn(folder.Path()), 1u);
}

TEST(WriteFileAtomicallyTest, TargetThatIsAFolderIsLeftAlone) {
  TestFolder folder;
  folder.MakeFolder("data");
  folder.Write("data/inside", "kept");
  // A folder in the target's place makes the write fail, and the file inside it must survive.
  EXPECT_FALSE(WriteFileAtomically(folder / "data", "bytes"));
  EXPECT_EQ(Contents(folder / "data/inside"), "kept");
  EXPECT_EQ(EntriesIn(folder.Path()), 1u);
}

TEST(WriteFileAtomicallyTest, MissingFolderFails) {
  TestFolder folder;
  EXPECT_FALSE(WriteFileAtomically(folder / "no/such/data", "bytes"));
}

TEST(MakeFoldersTest, CreatesParentsWithMode) {
  TestFolder folder;
  const std::string deep = folder / "a/b/c";
  ASSERT_TRUE(MakeFolders(deep, 0700));
  struct stat st {};
  ASSERT_EQ(::stat(deep.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(MakeFolders(deep, 0700)) << "an existing folder is fine";
  // A path below a regular file can never become a folder.
  EXPECT_FALSE(MakeFolders(folder.Write("file", "x") + "/sub", 0700));
}

}  // namespace
}  // namespace lintaro
