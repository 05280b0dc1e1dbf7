/*
 * Checks that OpenAnonymousTempFile gives a read-write descriptor whose file has no name in the
 * given folder, and gives nothing for a missing folder.
 */
#include "platform/temp_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/tests/test_folder.h"

namespace lintaro {
namespace {

TEST(OpenAnonymousTempFileTest, ReadWriteWithoutAName) {
  testing::TestFolder folder;
  UniqueFd fd = OpenAnonymousTempFile(folder.Path());
  ASSERT_TRUE(fd);
  ASSERT_EQ(::write(fd.Get(), "spool", 5), 5);
  // Rewinds so that the read sees the bytes just written.
  ASSERT_EQ(::lseek(fd.Get(), 0, SEEK_SET), 0);
  char back[5] = {};
  ASSERT_EQ(::read(fd.Get(), back, 5), 5);
  EXPECT_EQ(std::string(back, 5), "spool");
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << "the file has no name in the folder";
}

TEST(OpenAnonymousTempFileTest, MissingFolderGivesNoFile) {
  testing::TestFolder folder;
  EXPECT_FALSE(OpenAnonymousTempFile(folder / "missing"));
}

}  // namespace
}  // namespace lintaro
