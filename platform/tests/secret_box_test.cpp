/*
 * Checks Protect, Unprotect and IsProtected, which seal a string using a key file kept under the
 * data home. Each test points XDG_DATA_HOME into its own folder, so the key is created fresh for
 * each test and removed with it.
 */
#include "platform/secret_box.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/tests/test_folder.h"

namespace lintaro {
namespace {

using testing::ScopedEnv;
using testing::TestFolder;

class SecretBoxTest : public ::testing::Test {
 protected:
  TestFolder folder_;
  // Declared after folder_, so it is built after the folder it names and restored before that
  // folder is removed.
  ScopedEnv data_{"XDG_DATA_HOME", folder_ / "data"};
};

TEST_F(SecretBoxTest, ProtectsAndUnprotects) {
  const std::string sealed = Protect("s3cret pass");
  ASSERT_TRUE(IsProtected(sealed));
  EXPECT_EQ(sealed.find("s3cret"), std::string::npos);
  EXPECT_NE(Protect("s3cret pass"), sealed) << "a fresh nonce every time";
  EXPECT_EQ(Unprotect(sealed), "s3cret pass");
  EXPECT_EQ(Unprotect(Protect("")), "");
}

TEST_F(SecretBoxTest, KeyFileIsPrivate) {
  // Protect runs first so that the key file exists to be checked.
  ASSERT_FALSE(Protect("x").empty());
  EXPECT_EQ(SecretKeyPath(), folder_ / "data/Lintaro/secret.key");
  struct stat st {};
  ASSERT_EQ(::stat(SecretKeyPath().c_str(), &st), 0);
  // The key must be readable and writable by the owner only, 32 bytes long, and in a folder only
  // the owner may enter.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  ASSERT_EQ(::stat((folder_ / "data/Lintaro").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(SecretBoxTest, LostOrReplacedKeyCannotOpen) {
  const std::string sealed = Protect("pw");
  // Deleting the key makes the old value unreadable, and the key Protect makes next must not open
  // it either.
  ASSERT_EQ(::unlink(SecretKeyPath().c_str()), 0);
  EXPECT_EQ(Unprotect(sealed), std::nullopt);
  EXPECT_FALSE(Protect("other").empty()) << "a new key is made";
  EXPECT_EQ(Unprotect(sealed), std::nullopt);
}

TEST_F(SecretBoxTest, DamagedValuesCannotOpen) {
  const std::string sealed = Protect("pw");
  std::string flipped = sealed;
  // Picks B when the character is A, so the value always changes.
  flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
  // A flipped value, one cut short, a bare prefix, a prefix with invalid base64, and unsealed text
  // must each give no value.
  for (const std::string& damaged :
       {flipped, sealed.substr(0, sealed.size() - 4), std::string("sodium:"),
        std::string("sodium:!!!not base64"), std::string("plain text")}) {
    EXPECT_EQ(Unprotect(damaged), std::nullopt) << damaged;
  }
  EXPECT_FALSE(IsProtected("plain text"));
}

}  // namespace
}  // namespace lintaro
