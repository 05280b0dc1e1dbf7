/*
 * Tests the settings readers and writers against a per-user store placed in a temporary folder.
 * Each fixture points the XDG config and data locations there before opening the store, so nothing
 * touches the real user settings. The cases cover the defaults, values read back after writing,
 * and the states of the password setting. A password is written in protected form, trimmed on
 * read, and still accepted when stored as plain text. It reads as unreadable when its key file is
 * missing or its stored text is damaged.
 */
#include "catalogue/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/secret_box.h"
#include "platform/tests/test_folder.h"

namespace lintaro {
namespace {

using testing::ScopedEnv;
using testing::TestFolder;
using State = PasswordSetting::State;

// Members are initialised in declaration order, so both environment overrides are in place before
// ForUser opens the store.
class SettingsTest : public ::testing::Test {
 protected:
  TestFolder folder_;
  ScopedEnv config_{"XDG_CONFIG_HOME", folder_ / "config"};
  ScopedEnv data_{"XDG_DATA_HOME", folder_ / "data"};
  SettingsStore store_ = SettingsStore::ForUser();
};

// With an empty store the readers fall back to their defaults: port mapping on, thumbnails off and
// look 216.
TEST_F(SettingsTest, DefaultsWithNothingStored) {
  EXPECT_EQ(store_.ReadString(kSettingsSection, kPortValue), "");
  EXPECT_EQ(ReadPasswordSetting(store_).state, State::kNone);
  EXPECT_TRUE(ReadMapPort(store_));
  EXPECT_FALSE(ReadEnableThumbnails(store_));
  EXPECT_EQ(ReadApplicationLook(store_), 216);
  EXPECT_EQ(store_.ReadString(kSettingsSection, kLastFolderValue), "");
  EXPECT_EQ(store_.ReadString(kSettingsSection, kAddFilesDirValue), "");
}

TEST_F(SettingsTest, StoredValuesAreRead) {
  // The application look lives in the workspace section, unlike the other values, which are in the
  // settings section.
  ASSERT_TRUE(store_.WriteInt(kSettingsSection, kMapPortValue, 0));
  ASSERT_TRUE(store_.WriteInt(kSettingsSection, kEnableThumbnailsValue, 1));
  ASSERT_TRUE(store_.WriteInt(kWorkspaceSection, kApplicationLookValue, 211));
  EXPECT_FALSE(ReadMapPort(store_));
  EXPECT_TRUE(ReadEnableThumbnails(store_));
  EXPECT_EQ(ReadApplicationLook(store_), 211);
}

TEST_F(SettingsTest, PasswordIsStoredProtectedAndReadTrimmed) {
  // Leading and trailing white space is kept in the stored form and dropped only when the value is
  // read back.
  ASSERT_TRUE(WritePasswordSetting(store_, "  open sesame\t"));
  const std::string stored = store_.ReadString(kSettingsSection, kPasswordValue);
  EXPECT_TRUE(IsProtected(stored));
  // The protected form must not contain the plain word anywhere.
  EXPECT_EQ(stored.find("sesame"), std::string::npos);
  const PasswordSetting setting = ReadPasswordSetting(store_);
  EXPECT_EQ(setting.state, State::kSet);
  EXPECT_EQ(setting.value, "open sesame");
}

TEST_F(SettingsTest, PlainTextPasswordIsStillRead) {
  ASSERT_TRUE(store_.WriteString(kSettingsSection, kPasswordValue, " legacy "));
  const PasswordSetting setting = ReadPasswordSetting(store_);
  EXPECT_EQ(setting.state, State::kSet);
  EXPECT_EQ(setting.value, "legacy");
}

TEST_F(SettingsTest, EmptyOrWhiteSpacePasswordMeansNone) {
  // A password made only of white space, including a multibyte UTF-8 sequence, reads as no
  // password at all.
  for (const std::string_view plain : {"", "    ", "\xE3\x80\x80\t"}) {
    ASSERT_TRUE(WritePasswordSetting(store_, plain));
    EXPECT_EQ(ReadPasswordSetting(store_).state, State::kNone) << plain;
  }
  ASSERT_TRUE(WritePasswordSetting(store_, ""));
  // The default "absent" is not returned, so writing an empty password stores an empty value
  // rather than removing the entry.
  EXPECT_EQ(store_.ReadString(kSettingsSection, kPasswordValue, "absent"), "");
}

TEST_F(SettingsTest, ProtectedPasswordWithoutItsKeyIsUnreadable) {
  ASSERT_TRUE(WritePasswordSetting(store_, "pw"));
  // The protected value depends on the key file at SecretKeyPath; without that file it can no
  // longer be recovered.
  ASSERT_EQ(::unlink(SecretKeyPath().c_str()), 0);
  EXPECT_EQ(ReadPasswordSetting(store_).state, State::kUnreadable);
}

TEST_F(SettingsTest, DamagedProtectedPasswordIsUnreadable) {
  ASSERT_TRUE(WritePasswordSetting(store_, "pw"));
  std::string stored = store_.ReadString(kSettingsSection, kPasswordValue);
  // Removing the last six characters makes the protected text fail to decode, which must yield no
  // value rather than partial bytes.
  stored.resize(stored.size() - 6);
  ASSERT_TRUE(store_.WriteString(kSettingsSection, kPasswordValue, stored));
  const PasswordSetting setting = ReadPasswordSetting(store_);
  EXPECT_EQ(setting.state, State::kUnreadable);
  EXPECT_TRUE(setting.value.empty());
}

TEST_F(SettingsTest, ChangedPasswordIsSeenAtTheNextRead) {
  // A second store instance sees each write at its next read, so reads must not keep an earlier
  // value.
  SettingsStore server = SettingsStore::ForUser();
  ASSERT_TRUE(WritePasswordSetting(store_, "first"));
  EXPECT_EQ(ReadPasswordSetting(server).value, "first");
  ASSERT_TRUE(WritePasswordSetting(store_, "second"));
  EXPECT_EQ(ReadPasswordSetting(server).value, "second");
  ASSERT_TRUE(WritePasswordSetting(store_, ""));
  EXPECT_EQ(ReadPasswordSetting(server).state, State::kNone);
}

}  // namespace
}  // namespace lintaro
