// Uploads that go wrong: cut off by the client at random points of the body, or filling a
// small file system. In every case no partial file appears, the old file of the same name
// keeps its bytes, and the server goes on serving.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <random>
#include <string>

#include "tests/reliability/lintarod_instance.h"

namespace lintaro::reliability {
namespace {

constexpr char kBoundary[] = "cutcutcut";
constexpr char kOldText[] = "the old contents, which must survive";

std::string UploadBody(const std::string& name, const std::string& data) {
  return std::string("--") + kBoundary +
         "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
         "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + data + "\r\n--" + kBoundary +
         "--\r\n";
}

std::string UploadHead(const std::string& body) {
  return std::string(
             "POST /pub/ HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
             "boundary=") +
         kBoundary + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
}

std::string Payload(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>('a' + random() % 26);
  return data;
}

// Ends the connection abruptly (a reset) or orderly (a FIN), as a vanished client would.
void Abandon(UniqueFd& fd, bool reset) {
  if (reset) {
    const linger abort{1, 0};
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  }
  fd.Reset();
}

TEST(UploadFaultTest, CutUploadsLeaveNoFileAndKeepTheOldOne) {
  LintarodInstance server;
  WriteWholeFile(server.Pub() + "/same.bin", kOldText);
  ASSERT_TRUE(server.Start());
  const std::set<std::string> before = NamesIn(server.Pub());

  const std::string body = UploadBody("same.bin", Payload(512 * 1024, 7));
  const std::string request = UploadHead(body) + body;
  const size_t headSize = request.size() - body.size();
  std::mt19937 random(1215);
  constexpr int kCuts = 40;
  for (int cut = 0; cut < kCuts; ++cut) {
    // Anywhere from the first body byte to the last one missing.
    const size_t keep = headSize + (cut == 0 ? body.size() - 1 : random() % body.size());
    UniqueFd fd = ConnectLoopback(server.Port());
    ASSERT_TRUE(fd);
    ASSERT_TRUE(SendAllBytes(fd.Get(), std::string_view(request).substr(0, keep)));
    Abandon(fd, cut % 2 == 0);
    // A later request on a new connection is served as before, and the folder is unchanged.
    ASSERT_EQ(Exchange(server.Port(), "GET /pub/same.bin HTTP/1.1\r\nHost: x\r\n\r\n").StatusLine(),
              "HTTP/1.1 200 OK");
  }
  // The server finished with every cut connection: none of them left a file behind.
  for (int wait = 0; wait < 50 && ThreadCount(server.Pid()) > 2; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(NamesIn(server.Pub()), before);
  EXPECT_EQ(ReadWholeFile(server.Pub() + "/same.bin"), kOldText);
  EXPECT_TRUE(std::filesystem::is_empty(server.Home() + "/tmp"));

  // The whole upload still goes through afterwards.
  const Reply done = Exchange(server.Port(), request);
  EXPECT_EQ(done.StatusLine(), "HTTP/1.1 200 OK");
  EXPECT_TRUE(ReadWholeFile(server.Pub() + "/same.bin") == Payload(512 * 1024, 7));
}

// A small file system (tmpfs of 4 MiB) holds both the spool folder and the shared folder.
struct FullDiskCase {
  const char* name;
  size_t uploadBytes;
  size_t fillerBytes;  // taken up beforehand by another file
};

void PrintTo(const FullDiskCase& c, std::ostream* out) {
  *out << c.name;
}

class UploadFullDiskTest : public testing::TestWithParam<FullDiskCase> {};

TEST_P(UploadFullDiskTest, FailsCleanlyAndTheServerGoesOn) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting the small file system needs root";
  LintarodInstance server;
  const std::string small = server.Home() + "/small";
  std::filesystem::create_directories(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=4m,mode=0700") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  std::filesystem::create_directories(small + "/pub");
  std::filesystem::create_directories(small + "/tmp");
  WriteWholeFile(small + "/pub/same.bin", kOldText);
  WriteWholeFile(small + "/filler", std::string(GetParam().fillerBytes, 'f'));
  server.WriteTree(small + "/pub");
  setenv("TMPDIR", (small + "/tmp").c_str(), 1);
  ASSERT_TRUE(server.Start());

  const std::string body = UploadBody("same.bin", Payload(GetParam().uploadBytes, 3));
  const Reply reply = Exchange(server.Port(), UploadHead(body) + body);
  EXPECT_EQ(reply.StatusLine(), "HTTP/1.1 500 Internal Server Error");
  EXPECT_EQ(NamesIn(small + "/pub"), std::set<std::string>{"same.bin"});
  EXPECT_EQ(ReadWholeFile(small + "/pub/same.bin"), kOldText);
  EXPECT_TRUE(std::filesystem::is_empty(small + "/tmp"));

  // The space is given back: a small upload into the same folder succeeds.
  const std::string smallBody = UploadBody("same.bin", "new and small");
  EXPECT_EQ(Exchange(server.Port(), UploadHead(smallBody) + smallBody).StatusLine(),
            "HTTP/1.1 200 OK");
  EXPECT_EQ(ReadWholeFile(small + "/pub/same.bin"), "new and small");

  server.Stop();
  EXPECT_EQ(::umount(small.c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, UploadFullDiskTest,
                         testing::Values(FullDiskCase{"body_larger_than_the_disk", 6 * 1024 * 1024,
                                                      0},
                                         FullDiskCase{"body_larger_than_the_space_left",
                                                      2 * 1024 * 1024, 3 * 1024 * 1024}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace lintaro::reliability
