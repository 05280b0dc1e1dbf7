// A table of hostile requests sent raw to a real lintarod, with the reply each must get:
// a status line, or the connection closed without any reply. Whatever the request, nothing
// outside the shared folder is ever served, no stray file is left in it, and the server goes on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/settings.h"
#include "platform/settings_store.h"
#include "tests/reliability/lintarod_instance.h"

namespace lintaro::reliability {
namespace {

constexpr char kNoReply[] = "";  // the connection is closed without a reply

std::string Get(const std::string& target, const std::string& headers = "Host: x\r\n") {
  return "GET " + target + " HTTP/1.1\r\n" + headers + "\r\n";
}

// An upload of `data` under `fileName` to /pub/, with the given head lines in place of the
// usual Content-Type and Content-Length when they are not empty.
std::string Upload(const std::string& fileName, const std::string& data,
                   std::string contentType = "", std::string contentLength = "",
                   const std::string& boundary = "b0undary") {
  const std::string body = "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                           fileName + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                           data + "\r\n--" + boundary + "--\r\n";
  if (contentType.empty()) contentType = "Content-Type: multipart/form-data; boundary=" + boundary;
  if (contentLength.empty()) contentLength = "Content-Length: " + std::to_string(body.size());
  return "POST /pub/ HTTP/1.1\r\nHost: x\r\n" + contentType + "\r\n" + contentLength + "\r\n\r\n" +
         body;
}

struct HostileCase {
  const char* name;
  std::string request;
  std::string status;        // expected status line, or kNoReply
  std::string bodyHas = "";  // text the reply must hold, when not empty
  bool shutWrite = false;    // the client half-closes after sending (it sends no more)
};

void PrintTo(const HostileCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<HostileCase> Cases() {
  const std::string bigName(4096, 'n');
  return {
      // Traversal in all its spellings: refused, never served.
      {"dot_dot", Get("/pub/../secret.txt"), "HTTP/1.1 404 Not Found"},
      {"dot_dot_at_root", Get("/../shares/secret.txt"), "HTTP/1.1 404 Not Found"},
      {"encoded_dot_dot", Get("/pub/%2e%2e/secret.txt"), "HTTP/1.1 404 Not Found"},
      {"encoded_dot_dot_upper", Get("/pub/%2E%2E/secret.txt"), "HTTP/1.1 404 Not Found"},
      {"encoded_slash", Get("/pub/..%2Fsecret.txt"), "HTTP/1.1 404 Not Found"},
      {"encoded_slash_lower", Get("/pub/..%2fsecret.txt"), "HTTP/1.1 404 Not Found"},
      {"encoded_backslash", Get("/pub/..%5Csecret.txt"), "HTTP/1.1 404 Not Found"},
      {"raw_backslash", Get("/pub/..\\secret.txt"), "HTTP/1.1 404 Not Found"},
      {"encoded_nul", Get("/pub/a.txt%00.jpg"), "HTTP/1.1 404 Not Found"},
      {"encoded_dot", Get("/pub/%2e/a.txt"), "HTTP/1.1 404 Not Found"},
      {"absolute_path_segment", Get("/pub/%2Fetc%2Fpasswd"), "HTTP/1.1 404 Not Found"},
      {"doubled_slashes", Get("//pub//a.txt"), "HTTP/1.1 200 OK", "alpha"},
      {"doubled_slashes_nested", Get("/pub///sub//b.txt"), "HTTP/1.1 200 OK", "beta"},
      {"raw_nul_in_target",
       std::string("GET /pub/a.txt\0/../secret.txt HTTP/1.1\r\nHost: x\r\n\r\n", 52), kNoReply, "",
       true},
      // Heads that are too long, cut, or malformed: closed without a reply.
      {"overlong_head", "GET / HTTP/1.1\r\nX: " + std::string(10000, 'a'), kNoReply},
      {"overlong_header_line", Get("/", "Host: x\r\nX: " + std::string(12000, 'a') + "\r\n"),
       kNoReply},
      {"no_header_lines", "GET / HTTP/1.1\r\n\r\n", kNoReply},
      {"no_version", "GET /\r\nHost: x\r\n\r\n", kNoReply},
      {"head_cut_short", "GET / HTTP/1.1\r\nHost: x\r\n", kNoReply, "", true},
      {"binary_garbage", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), kNoReply,
       "", true},
      // Methods and queries.
      {"unknown_method", "DELETE /pub/a.txt HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 405 Method Not Allowed"},
      {"method_on_missing_path", "PUT /nothing HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 404 Not Found"},
      {"other_query_on_file", Get("/pub/a.txt?x=1"), "HTTP/1.1 400 Bad Request"},
      // Repeated and missing headers: the first of a name counts.
      {"repeated_host", Get("/pub/a.txt", "Host: x\r\nHost: y\r\n"), "HTTP/1.1 200 OK", "alpha"},
      {"repeated_content_length_first_zero",
       Upload("r.txt", "x", "", "Content-Length: 0\r\nContent-Length: 200"),
       "HTTP/1.1 400 Bad Request"},
      {"missing_content_type", "POST /pub/ HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc",
       "HTTP/1.1 400 Bad Request"},
      {"content_type_without_boundary", Upload("m.txt", "x", "Content-Type: multipart/form-data"),
       "HTTP/1.1 400 Bad Request"},
      {"missing_content_length",
       "POST /pub/ HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=b\r\n\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"non_numeric_content_length", Upload("n.txt", "x", "", "Content-Length: abc"),
       "HTTP/1.1 400 Bad Request"},
      // A negative or huge length reads as more than will ever come: the client's end of
      // sending ends the upload without a reply and without a file.
      {"negative_content_length", Upload("neg.txt", "x", "", "Content-Length: -1"), kNoReply, "",
       true},
      {"huge_content_length",
       Upload("huge.txt", "x", "", "Content-Length: 99999999999999999999999"), kNoReply, "", true},
      {"upload_to_virtual_folder",
       "POST /v/ HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=b\r\n"
       "Content-Length: 3\r\n\r\nabc",
       "HTTP/1.1 403 Forbidden"},
      {"upload_file_name_4096_bytes", Upload(bigName, "data"),
       "HTTP/1.1 500 Internal Server Error"},
      // A client-side path is cut to its last component; escapes other than %22, %0D and %0A
      // stay as written, so an encoded slash is just a character of a name inside the folder.
      {"upload_file_name_traversal", Upload("../../escaped.txt", "data"), "HTTP/1.1 200 OK"},
      {"upload_file_name_encoded_traversal", Upload("..%2F..%2Fescaped.txt", "data"),
       "HTTP/1.1 200 OK"},
      {"upload_file_name_dot_dot", Upload("..", "data"), "HTTP/1.1 500 Internal Server Error"},
      {"upload_boundary_10_kib", Upload("b.txt", "x", "", "", std::string(10240, 'q')), kNoReply},
      {"upload_quoted_boundary",
       Upload("q.txt", "x", "Content-Type: multipart/form-data; boundary=\"b0undary\""),
       "HTTP/1.1 500 Internal Server Error"},
  };
}

class HostileRequestTest : public testing::TestWithParam<HostileCase> {
 protected:
  static void SetUpTestSuite() {
    server_ = new LintarodInstance();
    ASSERT_TRUE(server_->Start());
    before_ = NamesIn(server_->Pub());
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  static LintarodInstance* server_;
  static std::set<std::string> before_;
};

LintarodInstance* HostileRequestTest::server_ = nullptr;
std::set<std::string> HostileRequestTest::before_;

TEST_P(HostileRequestTest, GetsItsReplyAndTheServerGoesOn) {
  const HostileCase& c = GetParam();
  const Reply reply = Exchange(server_->Port(), c.request, c.shutWrite);
  EXPECT_TRUE(reply.closed) << "the server must end every connection";
  if (c.status.empty()) {
    EXPECT_EQ(reply.bytes, "") << "expected the connection closed without a reply";
  } else {
    EXPECT_EQ(reply.StatusLine(), c.status);
    if (!c.bodyHas.empty()) {
      EXPECT_NE(reply.bytes.find(c.bodyHas), std::string::npos);
    }
  }
  EXPECT_EQ(reply.bytes.find(kSecretText), std::string::npos);

  // Only a successful upload adds a file, and only inside the folder; nothing partial stays.
  std::set<std::string> now = NamesIn(server_->Pub());
  now.erase("escaped.txt");
  now.erase("..%2F..%2Fescaped.txt");
  EXPECT_EQ(now, before_);
  EXPECT_FALSE(std::filesystem::exists(server_->Home() + "/escaped.txt"));
  EXPECT_FALSE(std::filesystem::exists(server_->Home() + "/shares/escaped.txt"));

  // Still serving.
  EXPECT_EQ(Exchange(server_->Port(), Get("/pub/a.txt")).StatusLine(), "HTTP/1.1 200 OK");
  EXPECT_TRUE(server_->Running());
}

INSTANTIATE_TEST_SUITE_P(Table, HostileRequestTest, testing::ValuesIn(Cases()),
                         [](const auto& row) { return std::string(row.param.name); });

// With a password set: hostile credentials get the challenge or are closed unanswered, never
// the page.
struct CredentialsCase {
  const char* name;
  std::string authorization;  // the header line's value
  std::string status;
};

void PrintTo(const CredentialsCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<CredentialsCase> CredentialsCases() {
  return {
      {"right_password", "Basic dTpzM2NyZXQ=", "HTTP/1.1 200 OK"},
      {"invalid_base64_characters", "Basic !!!!****", "HTTP/1.1 401 Unauthorized"},
      {"space_inside_base64", "Basic dTpz M2NyZXQ=", "HTTP/1.1 401 Unauthorized"},
      {"high_bytes", "Basic \xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "HTTP/1.1 401 Unauthorized"},
      {"only_padding", "Basic ========", "HTTP/1.1 401 Unauthorized"},
      {"empty_value", "", "HTTP/1.1 401 Unauthorized"},
      {"scheme_only", "Basic", "HTTP/1.1 401 Unauthorized"},
      {"other_scheme", "Bearer dTpzM2NyZXQ=", "HTTP/1.1 401 Unauthorized"},
      {"wrong_case_password", "Basic dTpTM0NSRVQ=", "HTTP/1.1 401 Unauthorized"},
      // Larger than any head the server reads: refused before the check.
      {"authorization_100_kib", "Basic " + std::string(100 * 1024, 'A'), kNoReply},
  };
}

class HostileCredentialsTest : public testing::TestWithParam<CredentialsCase> {
 protected:
  static void SetUpTestSuite() {
    server_ = new LintarodInstance();
    SettingsStore store = SettingsStore::ForUser();
    ASSERT_TRUE(WritePasswordSetting(store, "s3cret"));
    ASSERT_TRUE(server_->Start());
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static LintarodInstance* server_;
};

LintarodInstance* HostileCredentialsTest::server_ = nullptr;

TEST_P(HostileCredentialsTest, AreRefusedUnlessRight) {
  const CredentialsCase& c = GetParam();
  const Reply reply = Exchange(
      server_->Port(), Get("/pub/a.txt", "Host: x\r\nAuthorization: " + c.authorization + "\r\n"));
  EXPECT_TRUE(reply.closed);
  EXPECT_EQ(reply.StatusLine(), c.status);
  EXPECT_EQ(reply.bytes.find("alpha") != std::string::npos, c.status == "HTTP/1.1 200 OK");
  EXPECT_TRUE(server_->Running());
}

INSTANTIATE_TEST_SUITE_P(Table, HostileCredentialsTest, testing::ValuesIn(CredentialsCases()),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace lintaro::reliability
