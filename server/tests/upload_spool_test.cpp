// The upload's spool file: the delimiter search over a real file and the receiving of a body
// from a real socket.

#include "server/upload_spool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/unique_fd.h"
#include "server/tests/upload_case_name.h"

namespace lintaro {
namespace {

using namespace std::chrono_literals;

// An anonymous temporary file holding `bytes`.
UniqueFd FileWith(const std::string& bytes) {
  // EXPECT is used instead of ASSERT because gtest's ASSERT macros only work in functions
  // returning void.
  UniqueFd file = CreateUploadTempFile();
  EXPECT_TRUE(file.Valid());
  EXPECT_TRUE(WriteAll(file.Get(), bytes));
  return file;
}

// pread from an explicit offset reads the whole file whatever file position earlier writes left
// behind.
std::string ContentsOf(int file) {
  std::string bytes;
  char buffer[4096];
  off_t offset = 0;
  for (ssize_t got; (got = pread(file, buffer, sizeof buffer, offset)) > 0; offset += got) {
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

// `size` filler bytes with `pattern` written at each of `positions`.
std::string FillerWith(size_t size, const std::string& pattern,
                       std::initializer_list<size_t> positions) {
  // replace overwrites pattern.size() filler bytes at each position, so the size stays `size`.
  // Each position must leave room for the whole pattern.
  std::string bytes(size, 'x');
  for (size_t at : positions) bytes.replace(at, pattern.size(), pattern);
  return bytes;
}

// found is the offset of the first match at or after start, or nullopt when there is none.
struct SearchCase {
  const char* why;
  std::string file;
  uint64_t start;
  std::string pattern;
  bool ignoreCase;
  std::optional<uint64_t> found;
};

// The pattern is 10 bytes long. Placed at 65536 - 4, it covers bytes 65532 to 65541 and so crosses
// the 64 KiB chunk edge.
const std::string kBoundary = "--BoUnDaRy";
// Around the reading chunks (64 KiB and multiples): a match must be found wherever it lies.
const SearchCase kSearchCases[] = {
    {"at the start", kBoundary + "\r\n", 0, kBoundary, false, 0},
    {"first of two", FillerWith(100, kBoundary, {10, 50}), 0, kBoundary, false, 10},
    {"from a later start", FillerWith(100, kBoundary, {10, 50}), 11, kBoundary, false, 50},
    {"start on the match", FillerWith(100, kBoundary, {10, 50}), 10, kBoundary, false, 10},
    {"letter case ignored", FillerWith(100, "--boundary", {20}), 0, kBoundary, true, 20},
    {"letter case exact", FillerWith(100, "--boundary", {20}), 0, kBoundary, false, std::nullopt},
    {"across the first chunk end", FillerWith(200000, kBoundary, {65536 - 4}), 0, kBoundary, false,
     65536 - 4},
    {"across the end of the first read", FillerWith(200000, kBoundary, {65536 + 6}), 0, kBoundary,
     false, 65536 + 6},
    {"right after the first chunk", FillerWith(200000, kBoundary, {65536 + 10}), 0, kBoundary,
     false, 65536 + 10},
    {"across a later chunk end, ignoring case", FillerWith(200000, "--BOUNDARY", {131072 - 3}), 0,
     kBoundary, true, 131072 - 3},
    {"at the very end", FillerWith(150000, kBoundary, {150000 - 10}), 0, kBoundary, false,
     150000 - 10},
    {"cut off by the end", FillerWith(100, "--BoUnD", {93}), 0, kBoundary, false, std::nullopt},
    {"absent", std::string(70000, 'x'), 0, kBoundary, true, std::nullopt},
    {"start at the end", FillerWith(100, kBoundary, {10}), 100, kBoundary, false, std::nullopt},
    {"start past the end", FillerWith(100, kBoundary, {10}), 500, kBoundary, false, std::nullopt},
    {"empty pattern", "abc", 0, "", false, std::nullopt},
    {"file shorter than pattern", "--Bo", 0, kBoundary, false, std::nullopt},
    {"blank line", "head\r\nx: y\r\n\r\ndata", 0, "\r\n\r\n", false, 10},
};

class FindInFileTest : public testing::TestWithParam<SearchCase> {};

TEST_P(FindInFileTest, FindsTheFirstMatch) {
  const SearchCase& c = GetParam();
  const UniqueFd file = FileWith(c.file);
  // FindInFile takes the descriptor, the offset to start from, the pattern and whether letter case
  // is ignored.
  EXPECT_EQ(FindInFile(file.Get(), c.start, c.pattern, c.ignoreCase), c.found) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Table, FindInFileTest, testing::ValuesIn(kSearchCases),
                         upload_test::ByWhy());

TEST(FindInFileTest, NulByteDoesNotMatchWhenIgnoringCase) {
  // The explicit length 9 keeps the bytes after the NUL. With case ignored, the NUL at offset 2
  // must not count as 'c', so the first match is "abcd" at offset 5.
  const UniqueFd file = FileWith(std::string("ab\0d-abcd", 9));
  EXPECT_EQ(FindInFile(file.Get(), 0, "abcd", true), 5u);
}

// A connected socket pair: the server end for ReceiveBody, the client end for the test.
struct SocketPair {
  // EXPECT rather than ASSERT, since a constructor cannot use gtest's ASSERT macros.
  SocketPair() {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    server.Reset(ends[0]);
    client.Reset(ends[1]);
  }
  UniqueFd server;
  UniqueFd client;
};

TEST(ReceiveBodyTest, BodyThatCameWithTheHeadNeedsNoMoreReceiving) {
  SocketPair sockets;  // the client sends nothing more and keeps the connection open
  const UniqueFd spool = CreateUploadTempFile();
  FileSink spoolSink(spool.Get());
  // The 10 bytes that came with the head already equal the announced length of 10. ReceiveBody
  // must therefore complete without reading the socket, on which nothing more arrives.
  EXPECT_EQ(ReceiveBody(sockets.server.Get(), spoolSink, "whole body", 10, 5s),
            BodyReceipt::kComplete);
  EXPECT_EQ(ContentsOf(spool.Get()), "whole body");
}

TEST(ReceiveBodyTest, AppendsWhatArrivesInPiecesUntilTheLength) {
  SocketPair sockets;
  const std::string rest(300000, 'b');
  std::thread sender([&] {
    // Pieces start at 0, 70001, 140002, 210003 and 280004, and the last one holds 19996 bytes. The
    // 5 ms pauses make the body arrive over several reads.
    for (size_t at = 0; at < rest.size(); at += 70001) {
      const std::string piece = rest.substr(at, 70001);
      ASSERT_TRUE(WriteAll(sockets.client.Get(), piece));
      std::this_thread::sleep_for(5ms);
    }
  });
  const UniqueFd spool = CreateUploadTempFile();
  FileSink spoolSink(spool.Get());
  // The announced length is 5 + 300000 = 300005: the "early" bytes plus everything the thread
  // sends.
  EXPECT_EQ(ReceiveBody(sockets.server.Get(), spoolSink, "early", 5 + rest.size(), 5s),
            BodyReceipt::kComplete);
  // The join comes after ReceiveBody, because the sender may still be writing while ReceiveBody
  // reads.
  sender.join();
  EXPECT_EQ(ContentsOf(spool.Get()), "early" + rest);
}

TEST(ReceiveBodyTest, ClientThatClosesHalfWayIsGone) {
  SocketPair sockets;
  ASSERT_TRUE(WriteAll(sockets.client.Get(), std::string(1000, 'c')));
  // Closing the client after 1000 of the 5000 announced bytes gives end of stream before the
  // length is reached.
  sockets.client.Reset();
  const UniqueFd spool = CreateUploadTempFile();
  FileSink spoolSink(spool.Get());
  EXPECT_EQ(ReceiveBody(sockets.server.Get(), spoolSink, "", 5000, 5s), BodyReceipt::kClientGone);
}

TEST(ReceiveBodyTest, ClientThatStallsIsGoneAfterTheLimit) {
  SocketPair sockets;
  ASSERT_TRUE(WriteAll(sockets.client.Get(), "some"));
  const UniqueFd spool = CreateUploadTempFile();
  FileSink spoolSink(spool.Get());
  // After "some", nothing more arrives, so the 300 ms limit ends the receiving. The spool still
  // keeps the 4 bytes that did arrive.
  EXPECT_EQ(ReceiveBody(sockets.server.Get(), spoolSink, "", 5000, 300ms),
            BodyReceipt::kClientGone);
  EXPECT_EQ(ContentsOf(spool.Get()), "some");
}

TEST(ReceiveBodyTest, FullDiskIsAWriteFailure) {
  SocketPair sockets;
  ASSERT_TRUE(WriteAll(sockets.client.Get(), std::string(4000, 'd')));
  // Every write to /dev/full fails with ENOSPC, which stands for a full disk. Both the bytes from
  // the head and the bytes from the socket must report kWriteFailed.
  const UniqueFd full(open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(full.Valid());
  FileSink fullDisk(full.Get());
  EXPECT_EQ(ReceiveBody(sockets.server.Get(), fullDisk, "", 4000, 5s), BodyReceipt::kWriteFailed);
  EXPECT_EQ(ReceiveBody(sockets.server.Get(), fullDisk, "early", 4000, 5s),
            BodyReceipt::kWriteFailed);
  // A sink on descriptor -1 must also report a failed write.
  FileSink noFile(-1);
  EXPECT_EQ(ReceiveBody(sockets.server.Get(), noFile, "", 4000, 5s), BodyReceipt::kWriteFailed);
}

}  // namespace
}  // namespace lintaro
