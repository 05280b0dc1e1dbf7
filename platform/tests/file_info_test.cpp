/*
 * Checks LookUpFile, ListDirectory and IsHiddenName against real files made in a fresh TestFolder.
 * LookUpFile is expected to follow symbolic links. It gives an empty result for a missing path, an
 * empty path or a dangling link. ListDirectory reports each entry once, hidden ones included, and
 * fails without calling back when the path is missing or is not a folder.
 */
#include "platform/file_info.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "platform/tests/test_folder.h"

namespace lintaro {
namespace {

using testing::TestFolder;

TEST(LookUpFileTest, ReportsFilesAndFolders) {
  TestFolder folder;
  const std::string file = folder.Write("a.txt", "12345");
  // utimensat takes the access time first and the modification time second, so the expected
  // lastWriteUnix comes from the second entry, with its nanoseconds dropped.
  struct timespec times[2] = {{1000000000, 0}, {1234567890, 5}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  const auto fileInfo = LookUpFile(file);
  ASSERT_TRUE(fileInfo);
  EXPECT_FALSE(fileInfo->isDirectory);
  EXPECT_TRUE(fileInfo->isRegularFile);
  EXPECT_EQ(fileInfo->size, 5u);
  EXPECT_EQ(fileInfo->lastWriteUnix, 1234567890);

  const auto folderInfo = LookUpFile(folder.Path());
  ASSERT_TRUE(folderInfo);
  EXPECT_TRUE(folderInfo->isDirectory);
  EXPECT_FALSE(folderInfo->isRegularFile);

  EXPECT_FALSE(LookUpFile(folder / "missing"));
  EXPECT_FALSE(LookUpFile(""));
}

TEST(LookUpFileTest, FollowsSymbolicLinks) {
  TestFolder folder;
  folder.MakeFolder("real");
  ASSERT_EQ(::symlink((folder / "real").c_str(), (folder / "link").c_str()), 0);
  // The target is never created, so this link dangles.
  ASSERT_EQ(::symlink((folder / "gone").c_str(), (folder / "dangling").c_str()), 0);
  const auto info = LookUpFile(folder / "link");
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->isDirectory);
  EXPECT_FALSE(LookUpFile(folder / "dangling"));
}

TEST(ListDirectoryTest, ListsEveryEntryButDotAndDotDot) {
  TestFolder folder;
  folder.Write("b.txt", "xy");
  folder.Write(".hidden", "");
  folder.MakeFolder("sub");
  ASSERT_EQ(::symlink((folder / "gone").c_str(), (folder / "dangling").c_str()), 0);

  std::map<std::string, FileInfo> seen;
  ASSERT_TRUE(ListDirectory(folder.Path(), [&](const std::string& name, const FileInfo& info) {
    // emplace returns false for a name already seen, which flags any entry reported twice.
    EXPECT_TRUE(seen.emplace(name, info).second) << name << " listed twice";
  }));
  // The four are b.txt, .hidden, sub and dangling; the dot entries must not be counted.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen.at("b.txt").size, 2u);
  EXPECT_TRUE(seen.at("sub").isDirectory);
  EXPECT_TRUE(seen.count(".hidden"));
  // The dangling link is still listed, but it must not be reported as a regular file.
  EXPECT_FALSE(seen.at("dangling").isRegularFile);
}

TEST(ListDirectoryTest, MissingFolderFails) {
  TestFolder folder;
  bool called = false;
  EXPECT_FALSE(ListDirectory(folder / "missing", [&](const auto&, const auto&) { called = true; }));
  // A regular file is not a folder to list, so this must fail too.
  EXPECT_FALSE(
      ListDirectory(folder.Write("file", "x"), [&](const auto&, const auto&) { called = true; }));
  EXPECT_FALSE(called);
}

TEST(IsHiddenNameTest, LeadingDotOnly) {
  EXPECT_TRUE(IsHiddenName(".profile"));
  EXPECT_FALSE(IsHiddenName("a.txt"));
  EXPECT_FALSE(IsHiddenName(""));
}

}  // namespace
}  // namespace lintaro
