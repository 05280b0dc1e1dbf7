// The site password as a visitor meets it: a real lintarod, the stored (protected) setting,
// curl with and without Basic credentials.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/data_file.h"
#include "catalogue/settings.h"
#include "platform/secret_box.h"
#include "platform/settings_store.h"
#include "server/tests/upload_case_name.h"
#include "server/tests/upload_test_server.h"

namespace lintaro {
namespace {

using upload_test::TestServer;

// kProtected writes the setting through WritePasswordSetting. kPlain stores the text directly
// under the settings key. kProtectedKeyLost writes it protected and then deletes the secret key,
// so the stored value cannot be read back.
enum class Stored { kProtected, kPlain, kProtectedKeyLost };

// status is the HTTP code that curl reports. 0 means no reply arrived.
struct SiteCase {
  const char* why;
  const char* setting;
  Stored stored;
  std::vector<std::string> curlArguments;  // before the URL
  const char* path;
  int status;
};

const SiteCase kSiteCases[] = {
    {"no password: open", "", Stored::kProtected, {}, "/", 200},
    {"white space only: open", " \t ", Stored::kProtected, {}, "/", 200},
    {"no credentials", "s3cret", Stored::kProtected, {}, "/", 401},
    {"right credentials", "s3cret", Stored::kProtected, {"-u", "anyone:s3cret"}, "/", 200},
    {"wrong credentials", "s3cret", Stored::kProtected, {"-u", "anyone:s3cre"}, "/", 401},
    {"white space around the setting is not part of it",
     "  s3cret\t",
     Stored::kProtected,
     {"-u", "u:s3cret"},
     "/",
     200},
    {"nor may the client send it",
     "  s3cret\t",
     Stored::kProtected,
     {"-u", "u:  s3cret\t"},
     "/",
     401},
    {"plain-text setting still guards", "plain", Stored::kPlain, {"-u", "u:plain"}, "/", 200},
    {"plain-text setting refuses others", "plain", Stored::kPlain, {}, "/", 401},
    {"unreadable stored password refuses all",
     "s3cret",
     Stored::kProtectedKeyLost,
     {"-u", "u:s3cret"},
     "/",
     401},
    {"checked before the path is looked up", "s3cret", Stored::kProtected, {}, "/missing/", 401},
    {"missing path with credentials",
     "s3cret",
     Stored::kProtected,
     {"-u", "u:s3cret"},
     "/missing/",
     404},
};

class SitePasswordTest : public testing::TestWithParam<SiteCase> {};

TEST_P(SitePasswordTest, GuardsTheWholeSite) {
  const SiteCase& c = GetParam();
  TestServer server;
  SettingsStore store = SettingsStore::ForUser();
  // The setting is stored before the server is started, in the user's settings store.
  if (c.stored == Stored::kPlain) {
    ASSERT_TRUE(store.WriteString(kSettingsSection, kPasswordValue, c.setting));
  } else {
    ASSERT_TRUE(WritePasswordSetting(store, c.setting));
  }
  // Once the key is gone, even the right credentials must get 401: a password that cannot be read
  // refuses every request rather than opening the site.
  if (c.stored == Stored::kProtectedKeyLost) std::filesystem::remove(SecretKeyPath());
  ASSERT_TRUE(server.Start());

  // The curl arguments have to come before the URL, so the URL is appended last.
  std::vector<std::string> arguments = c.curlArguments;
  arguments.push_back(server.Url(c.path));
  EXPECT_EQ(server.Curl(arguments), c.status) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Table, SitePasswordTest, testing::ValuesIn(kSiteCases),
                         upload_test::ByWhy());

// The share tree is removed only after Start succeeds. With the right credentials the request then
// gets no reply (0), so the 401 without credentials shows that the password is checked before the
// tree is read.
TEST(SitePasswordOrderTest, PasswordIsCheckedBeforeTheShareTreeIsRead) {
  TestServer server;
  SettingsStore store = SettingsStore::ForUser();
  ASSERT_TRUE(WritePasswordSetting(store, "s3cret"));
  ASSERT_TRUE(server.Start());
  // Without a share tree a request that passes the check is closed unanswered (curl: 000).
  std::filesystem::remove(DataFilePath());
  EXPECT_EQ(server.Curl({server.Url("/")}), 401);
  EXPECT_EQ(server.Curl({"-u", "u:s3cret", server.Url("/")}), 0);
}

}  // namespace
}  // namespace lintaro
