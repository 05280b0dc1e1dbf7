// CheckPassword on real request heads received over a socket pair.

#include "server/password_check.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/unique_fd.h"
#include "server/socket_client.h"
#include "server/tests/upload_case_name.h"

namespace lintaro {
namespace {

// A connection whose request head (with `authorization` as that header's line, or without
// one when it is null) has been received.
class ReceivedRequest {
 public:
  // One end of the socket pair goes to the SocketClient and the other stays in peer_. The whole
  // head is written at once, then read in steps until HeadComplete, with 100 steps as a bound in
  // case it never completes.
  explicit ReceivedRequest(const char* authorization) {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    peer_.Reset(ends[1]);
    client_ = std::make_unique<SocketClient>(UniqueFd(ends[0]));
    std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // A null authorization leaves the header out altogether, which is different from an empty
    // value.
    if (authorization != nullptr) head += std::string("Authorization: ") + authorization + "\r\n";
    head += "\r\n";
    EXPECT_EQ(write(peer_.Get(), head.data(), head.size()), static_cast<ssize_t>(head.size()));
    for (int step = 0; step < 100 && !client_->HeadComplete(); ++step) {
      EXPECT_TRUE(client_->ReadRequestStep());
    }
    EXPECT_TRUE(client_->HeadComplete());
  }
  SocketClient& Client() { return *client_; }

 private:
  // peer_ keeps the other end open for the object's lifetime, so the client never sees the
  // connection close while the test checks the password.
  UniqueFd peer_;
  std::unique_ptr<SocketClient> client_;
};

// Each case gets a connection of its own, and the head is fully received before CheckPassword
// runs.
struct CredentialCase {
  const char* why;
  const char* authorization;  // null: no such header
  const char* password;       // the setting, already trimmed
  bool accepted;
};

// base64 of the texts in the comments.
const CredentialCase kCredentialCases[] = {
    {"no header", nullptr, "s3cret", false},
    {"right password", "Basic dXNlcjpzM2NyZXQ=", "s3cret", true},  // user:s3cret
    {"scheme in lower case", "basic dXNlcjpzM2NyZXQ=", "s3cret", true},
    {"scheme in upper case", "BASIC dXNlcjpzM2NyZXQ=", "s3cret", true},
    {"spaces and tabs after the scheme", "Basic \t  dXNlcjpzM2NyZXQ=", "s3cret", true},
    {"another scheme", "Bearer dXNlcjpzM2NyZXQ=", "s3cret", false},
    {"scheme without its space", "BasicdXNlcjpzM2NyZXQ=", "s3cret", false},
    {"empty user name", "Basic OnMzY3JldA==", "s3cret", true},                 // :s3cret
    {"empty password part", "Basic dXNlcjo=", "s3cret", false},                // user:
    {"no colon counts as empty", "Basic czNjcmV0", "s3cret", false},           // s3cret
    {"colons inside the password", "Basic dXNlcjphOmI6Yw==", "a:b:c", true},   // user:a:b:c
    {"wrong letter case", "Basic dXNlcjpTM0NSRVQ=", "s3cret", false},          // user:S3CRET
    {"longer than the password", "Basic dXNlcjpzM2NyZXQx", "s3cret", false},   // user:s3cret1
    {"shorter than the password", "Basic dXNlcjpzM2NyZQ==", "s3cret", false},  // user:s3cre
    {"+ % & compared as typed", "Basic dTpwKyUmdw==", "p+%&w", true},          // u:p+%&w
    {"+ not read as a space", "Basic dTpwKyUmdw==", "p %&w", false},
    {"non-ASCII password", "Basic dTpww6Rzcw==", "p\xC3\xA4ss", true},  // u:päss
    {"trailing remainder ignored", "Basic dXNlcjpzM2NyZXQ=xy", "s3cret", true},
    {"invalid base64", "Basic dXNl!jpzM2NyZXQ=", "s3cret", false},
    {"space inside the base64", "Basic dXNl cjpzM2NyZXQ=", "s3cret", false},
    {"empty credentials", "Basic ", "s3cret", false},
    {"bytes that are not UTF-8 read as U+FFFD", "Basic dTpw/w==", "p\xEF\xBF\xBD",
     true},  // u:p\xFF
    {"and so never as themselves", "Basic dTpw/w==", "p\xFF", false},
    {"a NUL ends the password", "Basic dTpzM2NyZXQAeA==", "s3cret", true},  // u:s3cret\0x
};

class CheckPasswordTest : public testing::TestWithParam<CredentialCase> {};

// Taken together, the cases mean the following. The scheme is matched without regard to letter
// case and may be followed by spaces and tabs. The password is everything after the first colon of
// the decoded text. Text without a colon counts as an empty password, and an empty password is
// never accepted. Bytes are compared exactly, except that bytes that are not valid UTF-8 become
// U+FFFD before the comparison, and a NUL ends the password.
TEST_P(CheckPasswordTest, AcceptsOnlyThePassword) {
  const CredentialCase& c = GetParam();
  ReceivedRequest request(c.authorization);
  // CheckPassword is given the setting already trimmed, as the table's comment notes, so white
  // space around the setting is not tested here.
  EXPECT_EQ(CheckPassword(request.Client(), c.password), c.accepted) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Table, CheckPasswordTest, testing::ValuesIn(kCredentialCases),
                         upload_test::ByWhy());

}  // namespace
}  // namespace lintaro
