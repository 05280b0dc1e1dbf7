// Uploads to a real lintarod: curl as the browser's stand-in, raw sockets for the requests
// that a browser would not send.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "server/tests/upload_case_name.h"
#include "server/tests/upload_test_server.h"

namespace lintaro {
namespace {

using upload_test::NamesIn;
using upload_test::ReadFile;
using upload_test::RunProgram;
using upload_test::TestServer;
using upload_test::WriteFile;

// Each test gets its own started TestServer. Source writes every call to a new numbered file in
// the server's home (source-1, source-2, …), so a later source never overwrites an earlier one. Up
// is the shared folder "up", where uploads posted to "/up/" are expected to land.
class UploadOverHttpTest : public testing::Test {
 protected:
  // ASSERT in SetUp stops the test body from running at all when the server could not be started.
  void SetUp() override { ASSERT_TRUE(server_.Start()); }

  // The counter is pre-incremented, so the first source of a test is "source-1".
  std::string Source(const std::string& bytes) {
    const std::string path = server_.Home() + "/source-" + std::to_string(++sources_);
    WriteFile(path, bytes);
    return path;
  }
  std::string Up() const { return server_.Shares() + "/up"; }

  TestServer server_;
  int sources_ = 0;
};

// Each name must come back byte for byte as the stored file name, with its own contents. The
// answering page is checked to show the name only when the name holds no '&', so the page is not
// required to show those names verbatim.
TEST_F(UploadOverHttpTest, NamesAreStoredAsTheBrowserSentThem) {
  const char* names[] = {"a b.txt", "a+b.txt",  "R&D notes.txt",
                         "%41.txt", "100%.txt", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.txt"};
  std::set<std::string> stored;
  // Copying each const char* into a std::string lets the loop use + and find on it.
  for (const std::string name : names) {
    const std::string bytes = "contents of " + name;
    std::string page;
    EXPECT_EQ(server_.Upload("/up/", Source(bytes), name, &page), 200) << name;
    EXPECT_EQ(ReadFile(Up() + "/" + name), bytes) << name;
    stored.insert(name);
    if (name.find('&') == std::string::npos) {
      EXPECT_NE(page.find(name), std::string::npos) << "the answering page lists " << name;
    }
  }
  // Equality of the whole set also proves that no extra file, such as a leftover temporary, stays
  // in the folder.
  EXPECT_EQ(NamesIn(Up()), stored);
}

TEST_F(UploadOverHttpTest, EmptyFileIsStoredEmpty) {
  EXPECT_EQ(server_.Upload("/up/", Source(""), "zero.bin"), 200);
  // The existence check comes first because std::filesystem::file_size throws on a missing file
  // instead of failing the expectation.
  EXPECT_TRUE(std::filesystem::exists(Up() + "/zero.bin"));
  EXPECT_EQ(std::filesystem::file_size(Up() + "/zero.bin"), 0u);
}

TEST_F(UploadOverHttpTest, UploadReplacesAFileOfTheSameName) {
  // The old contents are longer than "new", so an overwrite that kept the old length would leave
  // trailing bytes and fail the next check.
  WriteFile(Up() + "/same.txt", "the old contents, longer than the new");
  EXPECT_EQ(server_.Upload("/up/", Source("new"), "same.txt"), 200);
  EXPECT_EQ(ReadFile(Up() + "/same.txt"), "new");
  EXPECT_EQ(NamesIn(Up()), std::set<std::string>{"same.txt"});
}

TEST_F(UploadOverHttpTest, OneGibibyteArrivesWhole) {
  // 1 << 30 is 1073741824 bytes; off_t keeps the shift and the offsets below out of int range.
  constexpr off_t kSize = off_t{1} << 30;
  // Sparse, with marks at the start, across the middle and at the end, so that a lost,
  // doubled or shifted piece shows.
  const std::string source = server_.Home() + "/big.bin";
  {
    UniqueFd file(open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_TRUE(file.Valid());
    // ftruncate makes the file sparse, so it takes almost no disk space before the upload.
    ASSERT_EQ(ftruncate(file.Get(), kSize), 0);
    ASSERT_EQ(pwrite(file.Get(), "start", 5, 0), 5);
    // Writing at kSize / 2 - 3 makes the six bytes span offsets 536870909 to 536870914, straddling
    // the midpoint. "end" at kSize - 3 finishes on the last byte.
    ASSERT_EQ(pwrite(file.Get(), "middle", 6, kSize / 2 - 3), 6);
    ASSERT_EQ(pwrite(file.Get(), "end", 3, kSize - 3), 3);
  }
  EXPECT_EQ(server_.Upload("/up/", source, "big.bin"), 200);
  EXPECT_EQ(std::filesystem::file_size(Up() + "/big.bin"), static_cast<uintmax_t>(kSize));
  // cmp -s prints nothing and exits with 0 only when the two files are identical.
  EXPECT_EQ(RunProgram({"cmp", "-s", source, Up() + "/big.bin"}).status, 0);
  // The tmp folder under the home must be empty afterwards, so the spool file of the upload has
  // been removed.
  EXPECT_EQ(NamesIn(server_.Home() + "/tmp"), std::set<std::string>{}) << "spool removed";
}

// The head announces 10,000,000 body bytes, but only the part head and 1 MiB of 'n' are sent
// before the client closes its sending side. The existing same.txt must keep "old", and no partial
// file may appear.
TEST_F(UploadOverHttpTest, ClientThatLeavesHalfWayChangesNothing) {
  WriteFile(Up() + "/same.txt", "old");
  const std::string partHead =
      "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"same.txt\"\r\n\r\n";
  const std::string head =
      "POST /up/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "Content-Type: multipart/form-data; boundary=XyZ\r\n"
      "Content-Length: 10000000\r\n\r\n";
  const UniqueFd socket = server_.Connect();
  ASSERT_TRUE(socket.Valid());
  const std::string half = head + partHead + std::string(1 << 20, 'n');
  ASSERT_EQ(send(socket.Get(), half.data(), half.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(half.size()));
  // SHUT_WR ends the stream towards the server but keeps the read side open, so the test can still
  // see the server close without a reply.
  ASSERT_EQ(shutdown(socket.Get(), SHUT_WR), 0);
  // lintarod closes without a reply once it has seen the end.
  EXPECT_EQ(TestServer::ReceiveUntilClosed(socket.Get()), "");
  EXPECT_EQ(ReadFile(Up() + "/same.txt"), "old");
  EXPECT_EQ(NamesIn(Up()), std::set<std::string>{"same.txt"});
}

TEST(UploadFullDiskTest, FullDiskAnswers500AndChangesNothing) {
  TestServer server;
  // The cap is 1 MiB, and the source is 3 << 20 = 3145728 bytes, so storing it must fail partway
  // through.
  ASSERT_TRUE(server.Start(1 << 20));  // no file of lintarod may grow past 1 MiB
  const std::string up = server.Shares() + "/up";
  WriteFile(up + "/same.txt", "old");
  const std::string source = server.Home() + "/large.bin";
  WriteFile(source, std::string(3 << 20, 'L'));
  // Both a replacement and a new name must answer 500. same.txt keeps "old", and other.bin never
  // appears in the folder.
  EXPECT_EQ(server.Upload("/up/", source, "same.txt"), 500);
  EXPECT_EQ(ReadFile(up + "/same.txt"), "old");
  EXPECT_EQ(NamesIn(up), std::set<std::string>{"same.txt"});
  EXPECT_EQ(server.Upload("/up/", server.Home() + "/large.bin", "other.bin"), 500);
  EXPECT_EQ(NamesIn(up), std::set<std::string>{"same.txt"});
}

// Each of the four targets must refuse with 403. The folders "closed" and "off" stay empty, and
// file.txt keeps its contents.
TEST_F(UploadOverHttpTest, PlacesWithoutUploadAreForbidden) {
  const char* paths[] = {"/virtual/", "/file.txt", "/closed/", "/off/"};
  for (const std::string path : paths) {
    EXPECT_EQ(server_.Upload(path, Source("x"), "new.txt"), 403) << path;
  }
  EXPECT_EQ(NamesIn(server_.Shares() + "/closed"), std::set<std::string>{});
  EXPECT_EQ(NamesIn(server_.Shares() + "/off"), std::set<std::string>{});
  EXPECT_EQ(ReadFile(server_.Shares() + "/file.txt"), "a shared file");
}

TEST_F(UploadOverHttpTest, ForbiddenComesWithoutWaitingForTheBody) {
  const UniqueFd socket = server_.Connect();
  ASSERT_TRUE(socket.Valid());
  // The head announces 100000 body bytes, but none are sent. A reply can therefore only come from
  // the head alone.
  const std::string reply = TestServer::Exchange(
      socket.Get(),
      "POST /closed/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "Content-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: 100000\r\n\r\n");
  // rfind with position 0 returns 0 only when the reply starts with the status line.
  EXPECT_EQ(reply.rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u) << reply;
}

// Requests written out byte for byte, for the format's corners.
struct RawCase {
  // Text that names the table row through ByWhy and is printed with each failure.
  const char* why;
  std::string headers;  // header lines after Host, each ending in CR LF
  std::string body;
  // The status code and reason expected right after "HTTP/1.1 ".
  const char* statusLine;
  const char* storedName;  // null: nothing may be stored
  // The exact bytes expected in the stored file, checked only when storedName is set.
  std::string storedBytes;
};

// The line stops at "filename=", so each row appends its own quoted or unquoted name.
const std::string kDisposition = "Content-Disposition: form-data; name=\"file\"; filename=";
const std::string kMultipart = "Content-Type: multipart/form-data; boundary=XyZ\r\n";

// The rows show that the opening delimiter matches in any letter case, but a closing delimiter in
// another case does not end the part, so the data runs to the body's end. Only the first part is
// stored, and its data runs to the final delimiter, which puts the second part inside one.txt. A
// quoted boundary value fails with 500.
const RawCase kRawCases[] = {
    {"one part", kMultipart, "--XyZ\r\n" + kDisposition + "\"one.txt\"\r\n\r\nONE\r\n--XyZ--\r\n",
     "200 OK", "one.txt", "ONE"},
    {"opening delimiter in another case", kMultipart,
     "--xyz\r\n" + kDisposition + "\"case.txt\"\r\n\r\ndata\r\n--XyZ--\r\n", "200 OK", "case.txt",
     "data"},
    {"closing delimiter in another case runs to the end", kMultipart,
     "--XyZ\r\n" + kDisposition + "\"case.txt\"\r\n\r\ndata\r\n--xyz--\r\n", "200 OK", "case.txt",
     "data\r\n--xyz--\r\n"},
    {"only the first part counts", kMultipart,
     "--XyZ\r\n" + kDisposition + "\"one.txt\"\r\n\r\nONE\r\n--XyZ\r\n" + kDisposition +
         "\"two.txt\"\r\n\r\nTWO\r\n--XyZ--\r\n",
     "200 OK", "one.txt", "ONE\r\n--XyZ\r\n" + kDisposition + "\"two.txt\"\r\n\r\nTWO"},
    {"client-side path cut to its last component", kMultipart,
     "--XyZ\r\n" + kDisposition + "\"C:\\Users\\me\\win.txt\"\r\n\r\nW\r\n--XyZ--\r\n", "200 OK",
     "win.txt", "W"},
    {"unquoted name runs to the line end", kMultipart,
     "--XyZ\r\nContent-Disposition: form-data; filename=bare.txt; x=1\r\n\r\nB\r\n--XyZ--\r\n",
     "200 OK", "bare.txt; x=1", "B"},
    {"quoted boundary", "Content-Type: multipart/form-data; boundary=\"XyZ\"\r\n",
     "--XyZ\r\n" + kDisposition + "\"q.txt\"\r\n\r\nQ\r\n--XyZ--\r\n", "500 Internal Server Error",
     nullptr, ""},
    {"no blank line after the delimiter", kMultipart, "--XyZ\r\n" + kDisposition + "\"n.txt\"",
     "500 Internal Server Error", nullptr, ""},
    {"no file name", kMultipart,
     "--XyZ\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nX\r\n--XyZ--\r\n",
     "500 Internal Server Error", nullptr, ""},
    {"name ..", kMultipart, "--XyZ\r\n" + kDisposition + "\"..\"\r\n\r\nX\r\n--XyZ--\r\n",
     "500 Internal Server Error", nullptr, ""},
    {"empty name", kMultipart, "--XyZ\r\n" + kDisposition + "\"\"\r\n\r\nX\r\n--XyZ--\r\n",
     "500 Internal Server Error", nullptr, ""},
    {"no Content-Type", "", "--XyZ\r\n" + kDisposition + "\"x\"\r\n\r\nX\r\n--XyZ--\r\n",
     "400 Bad Request", nullptr, ""},
    {"no boundary", "Content-Type: multipart/form-data\r\n", "--XyZ\r\n", "400 Bad Request",
     nullptr, ""},
};

class RawUploadTest : public testing::TestWithParam<RawCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Start()); }
  TestServer server_;
};

TEST_P(RawUploadTest, AnswersAndStoresAsTheFormatSays) {
  const RawCase& c = GetParam();
  const UniqueFd socket = server_.Connect();
  ASSERT_TRUE(socket.Valid());
  // Content-Length is taken from the real body size, so the server expects exactly the bytes that
  // follow the blank line.
  const std::string request = "POST /up/ HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.headers +
                              "Content-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" +
                              c.body;
  const std::string reply = TestServer::Exchange(socket.Get(), request);
  EXPECT_EQ(reply.rfind(std::string("HTTP/1.1 ") + c.statusLine + "\r\n", 0), 0u)
      << c.why << "\n"
      << reply.substr(0, 200);
  const std::string up = server_.Shares() + "/up";
  // A null storedName means the request must leave the upload folder empty.
  if (c.storedName == nullptr) {
    EXPECT_EQ(NamesIn(up), std::set<std::string>{}) << c.why;
  } else {
    EXPECT_EQ(NamesIn(up), std::set<std::string>{c.storedName}) << c.why;
    EXPECT_EQ(ReadFile(up + "/" + c.storedName), c.storedBytes) << c.why;
  }
}

// ByWhy turns each row's why text into the test name, for example "one part" becomes "OnePart".
INSTANTIATE_TEST_SUITE_P(Table, RawUploadTest, testing::ValuesIn(kRawCases), upload_test::ByWhy());

TEST(RawUploadLengthTest, MissingOrZeroOrUnreadableLengthIsABadRequest) {
  TestServer server;
  ASSERT_TRUE(server.Start());
  // nullptr leaves the Content-Length header out. No body is sent in any of the three cases, and
  // each must answer 400.
  const char* lengths[] = {nullptr, "0", "abc"};
  for (const char* length : lengths) {
    const UniqueFd socket = server.Connect();
    ASSERT_TRUE(socket.Valid());
    std::string request = "POST /up/ HTTP/1.1\r\nHost: 127.0.0.1\r\n" + kMultipart;
    if (length != nullptr) request += std::string("Content-Length: ") + length + "\r\n";
    request += "\r\n";
    const std::string reply = TestServer::Exchange(socket.Get(), request);
    EXPECT_EQ(reply.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << (length ? length : "none");
  }
}

}  // namespace
}  // namespace lintaro
