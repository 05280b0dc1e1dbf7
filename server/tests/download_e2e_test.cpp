// lintarod end to end: statuses, file download heads, conditional requests, a file past 4 GiB,
// clients that leave or misbehave, and a clean stop.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/data_file.h"
#include "catalogue/settings.h"
#include "platform/http_date.h"
#include "platform/settings_store.h"
#include "server/tests/case_name.h"
#include "server/tests/lintarod_process.h"

namespace lintaro {
namespace {

using testing::LintarodProcess;

constexpr int64_t kFileTime = 1'600'000'000;  // Sun, 13 Sep 2020 12:26:40 GMT
// 5 GiB plus 3 bytes, past 32 bits: a size cut to 32 bits would read 5368709123 mod 4294967296 =
// 1073741827, so only an exact 64-bit Content-Length matches.
constexpr uint64_t kBigSize = (5ull << 30) + 3;
// 14 bytes long, which is the Content-Length the download head test expects for a.txt.
const std::string kText = "hello lintaro\n";

// Threads of a running process, from /proc.
int ThreadCount(pid_t pid) {
  // Returns -1 when no "Threads:" line is read, for example once the process and its /proc entry
  // are gone.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // rfind at position 0 is a prefix test; atoi skips the whitespace after the 8-character label.
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  }
  return -1;
}

// Reads up to the end of the head (or until the peer closes); gives what was read.
std::string ReadHead(int socket) {
  // Reads one byte per recv so nothing past the blank line is consumed, leaving the body on the
  // socket for later reads.
  std::string head;
  char c = 0;
  pollfd entry{socket, POLLIN, 0};
  // Also stops when no byte comes within 20 s, on a receive error or on close, so a head that
  // never ends gives what was read.
  while (head.find("\r\n\r\n") == std::string::npos && ::poll(&entry, 1, 20'000) > 0 &&
         ::recv(socket, &c, 1, 0) == 1) {
    head.push_back(c);
  }
  return head;
}

// The share tree of every test:
//   /files/      real folder with a.txt, report.PDF, noext, big.bin (sparse, past 4 GiB)
//   /single.txt  file share of a.txt
//   /off/        virtual folder switched off, holding the file share secret.txt
//   /offreal/    the same real folder as /files/, switched off
class Lintarod : public ::testing::Test {
 protected:
  // The files are made before the share data file and the server start, so every path written into
  // the tree already exists.
  void SetUp() override {
    const std::string files = server_.Home() + "/files";
    std::ofstream(files + "/a.txt", std::ios::binary) << kText;
    std::ofstream(files + "/report.PDF", std::ios::binary) << "%PDF";
    std::ofstream(files + "/noext", std::ios::binary) << "x";
    std::filesystem::create_directories(files + "/dot.d");
    std::ofstream(files + "/dot.d/plain", std::ios::binary) << "y";
    // Both access and modification times are set to kFileTime, giving Last-Modified and the
    // conditional cases a known second.
    const timespec times[2] = {{kFileTime, 0}, {kFileTime, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (files + "/a.txt").c_str(), times, 0), 0);
    {
      // ftruncate extends the file without writing data, so the file stays sparse; the inner scope
      // closes it before the server starts.
      UniqueFd big(::open((files + "/big.bin").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
      ASSERT_TRUE(big);
      ASSERT_EQ(::ftruncate(big.Get(), static_cast<off_t>(kBigSize)), 0);
    }

    LintaroItem2 root;
    root.title = "Home";
    auto add = [](LintaroItem2& parent, const char* title, const std::string& path,
                  int32_t shared) {
      auto child = std::make_unique<LintaroItem2>();
      child->title = title;
      child->path = path;
      // An empty path marks a virtual folder; "off" is the only one here.
      child->isVirtual = path.empty() ? 1 : 0;
      child->shared = shared;
      // The new child is returned, so "off" can be given a child of its own below.
      return parent.AddChild(std::move(child));
    };
    add(root, "files", files, 1);
    add(root, "single.txt", files + "/a.txt", 1);
    LintaroItem2* off = add(root, "off", "", 0);
    add(*off, "secret.txt", files + "/a.txt", 1);
    add(root, "offreal", files, 0);
    ASSERT_TRUE(WriteShareDataFile(root, DataFilePath()));
    // On failure the server's first output line is shown.
    ASSERT_TRUE(server_.Start()) << server_.FirstLine();
  }

  LintarodProcess server_;
};

TEST_F(Lintarod, PrintsItsAddressAndStopsCleanly) {
  // The first line must be exactly an IPv4 URL with a port and a trailing slash, ended by a
  // newline.
  EXPECT_TRUE(std::regex_match(server_.FirstLine(),
                               std::regex(R"(http://[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+:[0-9]+/\n)")))
      << server_.FirstLine();
  EXPECT_EQ(server_.Curl("/single.txt").status, 200);
  EXPECT_EQ(server_.Stop(SIGTERM), 0);
}

TEST_F(Lintarod, StopsCleanlyOnInterrupt) {
  // A download under way does not keep it from ending.
  UniqueFd download = server_.Connect();
  ASSERT_TRUE(LintarodProcess::SendAll(download.Get(),
                                       "GET /files/big.bin HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  ASSERT_NE(ReadHead(download.Get()).find("200 OK"), std::string::npos);
  EXPECT_EQ(server_.Stop(SIGINT), 0);
}

struct StatusCase {
  const char* name;
  const char* path;
  std::vector<std::string> curlArguments;
  int status;
};

class LintarodStatuses : public Lintarod, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(LintarodStatuses, Answer) {
  // The extra curl arguments follow the path, so method overrides and -I apply per row.
  EXPECT_EQ(server_.Curl(GetParam().path, GetParam().curlArguments).status, GetParam().status);
}

// HEAD (-I) is refused like PUT; a lower-case method and an upper-case folder title are both
// served; raw or encoded "..", an encoded slash and an encoded NUL all give 404.
INSTANTIATE_TEST_SUITE_P(
    Cases, LintarodStatuses,
    ::testing::Values(StatusCase{"MissingPath", "/nope", {}, 404},
                      StatusCase{"MissingFileInRealFolder", "/files/nope.txt", {}, 404},
                      StatusCase{"PutOnAFile", "/files/a.txt", {"-X", "PUT"}, 405},
                      StatusCase{"DeleteOnAFolder", "/files/", {"-X", "DELETE"}, 405},
                      StatusCase{"HeadOnAFile", "/files/a.txt", {"-I"}, 405},
                      StatusCase{"PutOnAMissingPath", "/nope", {"-X", "PUT"}, 404},
                      StatusCase{"DeleteOnAMissingPath", "/files/nope", {"-X", "DELETE"}, 404},
                      StatusCase{"LowerCaseGet", "/files/a.txt", {"-X", "get"}, 200},
                      StatusCase{"TitleCaseFolded", "/FILES/a.txt", {}, 200},
                      StatusCase{"FileBelowAnUnsharedFolder", "/off/secret.txt", {}, 403},
                      StatusCase{"ThumbnailBelowAnUnsharedFolder", "/off/secret.txt?tn", {}, 403},
                      StatusCase{"FileInAnUnsharedRealFolder", "/offreal/a.txt", {}, 403},
                      StatusCase{"OtherQueryOnAFile", "/files/a.txt?x=1", {}, 400},
                      StatusCase{"EmptyQueryOnAFile", "/single.txt?", {}, 400},
                      StatusCase{"QueryOnAFolderIgnored", "/files/?x=1", {}, 200},
                      StatusCase{"VirtualFolderPage", "/", {}, 200},
                      StatusCase{"DotDotRaw", "/files/../files/a.txt", {}, 404},
                      StatusCase{"DotDotEncoded", "/files/%2E%2E/files/a.txt", {}, 404},
                      StatusCase{"EncodedSlash", "/files/dot.d%2Fplain", {}, 404},
                      StatusCase{"NulByte", "/files/a.txt%00.png", {}, 404}),
    testing::CaseName());

// The download head, header by header in its fixed order, and the file as the body.
TEST_F(Lintarod, DownloadSendsTheFileWithItsHead) {
  const testing::CurlResult reply = server_.Curl("/files/a.txt");
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, kText);
  // Header order is fixed; only Date is matched loosely, since it is the time of the reply.
  const std::regex head(
      "HTTP/1\\.1 200 OK\r\n"
      "Content-Type: text/plain\r\n"
      "Content-Length: 14\r\n"
      "Connection: Close\r\n"
      "Cache-Control: private, max-age=0\r\n"
      "Last-Modified: Sun, 13 Sep 2020 12:26:40 GMT\r\n"
      "Date: [A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9:]{8} GMT\r\n"
      "Server: Lintaro\r\n\r\n");
  EXPECT_TRUE(std::regex_match(reply.head, head)) << reply.head;
}

struct TypeCase {
  const char* name;
  const char* path;
  const char* contentType;
};

class LintarodContentTypes : public Lintarod, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(LintarodContentTypes, ComeFromTheExtension) {
  const testing::CurlResult reply = server_.Curl(GetParam().path);
  ASSERT_EQ(reply.status, 200);
  // The search includes the surrounding line ends so only a whole Content-Type header line
  // matches.
  EXPECT_NE(reply.head.find(std::string("\r\nContent-Type: ") + GetParam().contentType + "\r\n"),
            std::string::npos)
      << reply.head;
}

// The extension is matched regardless of case; a name without one, even below a folder whose name
// has a dot, gets the fallback type.
INSTANTIATE_TEST_SUITE_P(
    Cases, LintarodContentTypes,
    ::testing::Values(TypeCase{"UpperCaseExtension", "/files/report.PDF", "application/pdf"},
                      TypeCase{"NoExtension", "/files/noext", "application/x-msdownload"},
                      TypeCase{"DotOnlyInTheFolder", "/files/dot.d/plain",
                               "application/x-msdownload"}),
    testing::CaseName());

struct ConditionalCase {
  const char* name;
  std::string ifModifiedSince;
  int status;
};

class LintarodConditional : public Lintarod,
                            public ::testing::WithParamInterface<ConditionalCase> {};

TEST_P(LintarodConditional, ComparesToTheSecond) {
  const testing::CurlResult reply =
      server_.Curl("/files/a.txt", {"-H", "If-Modified-Since: " + GetParam().ifModifiedSince});
  EXPECT_EQ(reply.status, GetParam().status);
  // A 304 reply has an empty body; any other status must carry the whole file.
  EXPECT_EQ(reply.body, GetParam().status == 304 ? "" : kText);
}

// Only an exact match to the second gives 304, in either date format; a later date still gives
// 200, and unreadable text counts as no condition.
INSTANTIATE_TEST_SUITE_P(
    Cases, LintarodConditional,
    ::testing::Values(ConditionalCase{"Equal", HttpDate(kFileTime), 304},
                      ConditionalCase{"EqualAsctime", "Sun Sep 13 12:26:40 2020", 304},
                      ConditionalCase{"OneSecondEarlier", HttpDate(kFileTime - 1), 200},
                      ConditionalCase{"OneSecondLater", HttpDate(kFileTime + 1), 200},
                      ConditionalCase{"Unreadable", "last Tuesday", 200}),
    testing::CaseName());

TEST_F(Lintarod, FileBeyond4GiBIsAnnouncedWithItsExactSize) {
  UniqueFd socket = server_.Connect();
  ASSERT_TRUE(socket);
  ASSERT_TRUE(LintarodProcess::SendAll(socket.Get(),
                                       "GET /files/big.bin HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  // Only the head is read; the body of over 5 GiB stays unread until the socket closes.
  const std::string head = ReadHead(socket.Get());
  EXPECT_NE(head.find("\r\nContent-Length: " + std::to_string(kBigSize) + "\r\n"),
            std::string::npos)
      << head;
  // The .bin extension gives application/octet-stream rather than the fallback type.
  EXPECT_NE(head.find("\r\nContent-Type: application/octet-stream\r\n"), std::string::npos) << head;
}

// A client that leaves mid-download costs nothing lasting: others are served meanwhile and
// afterwards, and its connection thread ends.
TEST_F(Lintarod, ClientLeavingDuringADownloadDoesNotDisturbOthers) {
  const pid_t pid = server_.Pid();
  ASSERT_GT(pid, 0);
  // Thread baseline taken before the download, so only threads added for it are counted
  // afterwards.
  const int idleThreads = ThreadCount(pid);

  UniqueFd download = server_.Connect();
  ASSERT_TRUE(download);
  ASSERT_TRUE(LintarodProcess::SendAll(download.Get(),
                                       "GET /files/big.bin HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  ASSERT_NE(ReadHead(download.Get()).find("200 OK"), std::string::npos);
  char chunk[65536];
  size_t received = 0;
  // 8u << 20 is 8388608 bytes, enough to show the file is streaming before the other requests run.
  while (received < (8u << 20)) {
    const ssize_t n = ::recv(download.Get(), chunk, sizeof chunk, 0);
    ASSERT_GT(n, 0);
    received += static_cast<size_t>(n);
  }
  EXPECT_EQ(server_.Curl("/single.txt").body, kText);  // served beside the running download
  // Closing the client mid-file makes the server's next sends fail, which must end only that
  // connection.
  download.Reset();
  EXPECT_EQ(server_.Curl("/single.txt").body, kText);

  // The download's thread notices the close and ends (bounded wait, no timing asserted).
  for (int i = 0; i < 200 && ThreadCount(pid) > idleThreads; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(ThreadCount(pid), idleThreads);
}

struct RefusedCase {
  const char* name;
  std::string bytes;
};

class LintarodRefusedHeads : public Lintarod, public ::testing::WithParamInterface<RefusedCase> {};

// The connection is closed without a single byte of reply.
TEST_P(LintarodRefusedHeads, AreClosedWithoutAReply) {
  UniqueFd socket = server_.Connect();
  ASSERT_TRUE(socket);
  // The send result is not checked: the server may close before all bytes are written.
  LintarodProcess::SendAll(socket.Get(), GetParam().bytes);
  char c = 0;
  pollfd entry{socket.Get(), POLLIN, 0};
  // Waits up to 20 s for the close to become readable, so a server that sends nothing and keeps
  // the socket open fails here.
  ASSERT_GT(::poll(&entry, 1, 20'000), 0);
  // The peer's close shows as end of stream, or as a reset when it left input unread.
  EXPECT_LE(::recv(socket.Get(), &c, 1, 0), 0);
}

// NoHeaderLines is a request line followed at once by the blank line; LongerThan8192 sends over
// 9000 bytes with no blank line, past the head limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, LintarodRefusedHeads,
    ::testing::Values(RefusedCase{"NoHeaderLines", "GET /files/a.txt HTTP/1.1\r\n\r\n"},
                      RefusedCase{"LongerThan8192",
                                  "GET /files/a.txt HTTP/1.1\r\nX: " + std::string(9000, 'a')}),
    testing::CaseName());

TEST_F(Lintarod, MissingDataFileClosesWithoutAReply) {
  ASSERT_TRUE(std::filesystem::remove(DataFilePath()));
  const testing::CurlResult reply = server_.Curl("/");
  // Status 0 and an empty head mean curl got no reply at all, not an error page.
  EXPECT_EQ(reply.status, 0);
  EXPECT_EQ(reply.head, "");
}

TEST(LintarodStart, WritesTheDefaultTreeWhenThereIsNoDataFile) {
  LintarodProcess server;
  // The fixture is not used, so no data file exists before Start.
  ASSERT_FALSE(std::filesystem::exists(DataFilePath()));
  ASSERT_TRUE(server.Start());
  EXPECT_EQ(server.Curl("/").status, 200);
  // Start writes the default tree itself, and its file size is checked to the byte.
  EXPECT_EQ(std::filesystem::file_size(DataFilePath()), 32u);
}

TEST(LintarodStart, TakesTheStoredPortWithoutAnArgument) {
  LintarodProcess server;
  uint16_t port = 0;
  {
    // A port that was free a moment ago.
    UniqueFd probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ASSERT_EQ(::bind(probe.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(probe.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  // The port is stored in the user's settings, and Start without arguments must use it.
  ASSERT_TRUE(
      SettingsStore::ForUser().WriteString(kSettingsSection, kPortValue, std::to_string(port)));
  ASSERT_TRUE(server.Start({}));
  // The printed address is the loopback one with exactly the stored port.
  EXPECT_EQ(server.FirstLine(), "http://127.0.0.1:" + std::to_string(port) + "/\n");
  EXPECT_EQ(server.Curl("/").status, 200);
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
}  // namespace lintaro
