/*
 * Checks how ConfigHome, DataHome, TempFolder and PicturesFolder pick folders from the
 * environment. An absolute XDG variable wins, while a relative or empty one falls back to a folder
 * below HOME. An empty TMPDIR gives /tmp.
 */
#include "platform/user_paths.h"

#include <gtest/gtest.h>

#include "platform/tests/test_folder.h"

namespace lintaro {
namespace {

using testing::ScopedEnv;
using testing::TestFolder;

TEST(UserPathsTest, XdgVariablesWinOverHome) {
  TestFolder folder;
  ScopedEnv home("HOME", folder.Path());
  ScopedEnv config("XDG_CONFIG_HOME", folder / "conf");
  ScopedEnv data("XDG_DATA_HOME", folder / "data");
  ScopedEnv temp("TMPDIR", folder / "tmp");
  EXPECT_EQ(ConfigHome(), folder / "conf");
  EXPECT_EQ(DataHome(), folder / "data");
  EXPECT_EQ(TempFolder(), folder / "tmp");
}

TEST(UserPathsTest, RelativeOrEmptyVariablesFallBackToHome) {
  TestFolder folder;
  ScopedEnv home("HOME", folder.Path());
  ScopedEnv config("XDG_CONFIG_HOME", "relative/conf");
  ScopedEnv data("XDG_DATA_HOME", "");
  ScopedEnv temp("TMPDIR", "");
  EXPECT_EQ(ConfigHome(), folder / ".config");
  EXPECT_EQ(DataHome(), folder / ".local/share");
  EXPECT_EQ(TempFolder(), "/tmp");
}

// PicturesFolder is expected to give HOME when nothing else exists, and a Pictures folder once one
// exists. After that comes the XDG_PICTURES_DIR entry of user-dirs.dirs, with $HOME expanded, but
// only once the folder it names exists.
TEST(UserPathsTest, PicturesFolderPrefersUserDirsThenPicturesThenHome) {
  TestFolder folder;
  ScopedEnv home("HOME", folder.Path());
  ScopedEnv config("XDG_CONFIG_HOME", folder / "conf");
  EXPECT_EQ(PicturesFolder(), folder.Path());

  folder.MakeFolder("Pictures");
  EXPECT_EQ(PicturesFolder(), folder / "Pictures");

  folder.Write("conf/user-dirs.dirs",
               "# written by xdg-user-dirs-update\n"
               "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
               "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  EXPECT_EQ(PicturesFolder(), folder / "Pictures") << "a named folder that is missing is skipped";
  folder.MakeFolder("Bilder");
  EXPECT_EQ(PicturesFolder(), folder / "Bilder");
}

}  // namespace
}  // namespace lintaro
