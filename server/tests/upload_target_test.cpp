// The stored file of an upload replaces the old one only once it is complete.

#include "server/upload_target.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "server/upload_spool.h"

namespace lintaro {
namespace {

// Each test gets its own folder from mkdtemp, and TearDown removes it with everything inside, so
// no test sees another test's files.
class PendingFolderFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = std::filesystem::temp_directory_path() / "upload-target-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, which is why the pattern is a mutable string and is
    // copied into folder_ only after the call succeeds.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(folder_ + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Every entry counts, hidden ones included, so a pending file left under any name would show up
  // and break the expected sets.
  std::set<std::string> Names() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      names.insert(entry.path().filename());
    }
    return names;
  }

  std::string folder_;
};

TEST_F(PendingFolderFileTest, CommitGivesTheFileItsName) {
  auto pending = PendingFolderFile::Create(folder_);
  ASSERT_TRUE(pending);
  ASSERT_TRUE(WriteAll(pending->Fd(), "new bytes"));
  // The empty listing shows that the bytes written so far cannot be reached under any name in the
  // folder before Commit.
  EXPECT_EQ(Names(), std::set<std::string>{});  // nothing visible while it is written
  ASSERT_TRUE(pending->Commit("a b.txt"));
  EXPECT_EQ(Read("a b.txt"), "new bytes");
  EXPECT_EQ(Names(), std::set<std::string>{"a b.txt"});
}

// The old file is longer than the new bytes, so a write in place would leave its tail; reading
// back exactly "new" shows it was replaced whole.
TEST_F(PendingFolderFileTest, CommitReplacesAnOldFileWhole) {
  Put("same.txt", "old contents that are longer");
  auto pending = PendingFolderFile::Create(folder_);
  ASSERT_TRUE(pending);
  ASSERT_TRUE(WriteAll(pending->Fd(), "new"));
  EXPECT_EQ(Read("same.txt"), "old contents that are longer");
  ASSERT_TRUE(pending->Commit("same.txt"));
  EXPECT_EQ(Read("same.txt"), "new");
  EXPECT_EQ(Names(), std::set<std::string>{"same.txt"});
}

// The pending object goes out of scope without Commit: the old file must be unchanged and no
// partial file may remain.
TEST_F(PendingFolderFileTest, AbandonedFileLeavesTheOldOneAndNoTrace) {
  Put("same.txt", "old");
  {
    auto pending = PendingFolderFile::Create(folder_);
    ASSERT_TRUE(pending);
    ASSERT_TRUE(WriteAll(pending->Fd(), "half of the ne"));
  }
  EXPECT_EQ(Read("same.txt"), "old");
  EXPECT_EQ(Names(), std::set<std::string>{"same.txt"});
}

// Commit onto a folder's name must fail and leave the folder and its contents as they were.
TEST_F(PendingFolderFileTest, NameOfAFolderIsNotReplaced) {
  ASSERT_EQ(mkdir((folder_ + "/sub").c_str(), 0700), 0);
  Put("sub/inside.txt", "kept");
  {
    auto pending = PendingFolderFile::Create(folder_);
    ASSERT_TRUE(pending);
    ASSERT_TRUE(WriteAll(pending->Fd(), "x"));
    EXPECT_FALSE(pending->Commit("sub"));
  }
  EXPECT_EQ(Read("sub/inside.txt"), "kept");
  EXPECT_EQ(Names(), std::set<std::string>{"sub"});
}

// Create must give nothing both for a path that does not exist and for one that is a regular file.
TEST_F(PendingFolderFileTest, MissingFolderGivesNothing) {
  EXPECT_FALSE(PendingFolderFile::Create(folder_ + "/missing"));
  Put("file", "x");
  EXPECT_FALSE(PendingFolderFile::Create(folder_ + "/file"));
}

}  // namespace
}  // namespace lintaro
