// Reply heads byte for byte, the growth of the reply buffers, and the sending of files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "server/socket_client.h"
#include "server/tests/case_name.h"
#include "server/tests/socket_pair.h"

namespace lintaro {
namespace {

using testing::SocketPair;

// reply drives the client, and expected is the exact byte stream the peer must receive up to the
// close.
struct HeadCase {
  const char* name;
  std::function<void(SocketClient&)> reply;
  std::string expected;
};

class ReplyHeads : public ::testing::TestWithParam<HeadCase> {};

// The client lives in an inner scope so that its destructor closes the connection. Without the
// close, ReceiveUntilClosed would not return.
TEST_P(ReplyHeads, AreExact) {
  SocketPair pair;
  {
    SocketClient client(std::move(pair.server));
    GetParam().reply(client);
  }  // destruction closes the connection
  EXPECT_EQ(pair.ReceiveUntilClosed(), GetParam().expected);
}

// The header order here is fixed: Connection, then Content-Length, then Server, then the blank
// line.
std::string EmptyReply(const std::string& status) {
  return "HTTP/1.1 " + status +
         "\r\nConnection: Close\r\nContent-Length: 0\r\nServer: Lintaro\r\n\r\n";
}

// The lambda captures the status pointer, which points to a string literal, so it is still valid
// when the case runs.
HeadCase EmptyReplyCase(const char* name, const char* status) {
  return {name, [status](SocketClient& c) { c.SendEmptyReply(status); }, EmptyReply(status)};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyHeads,
    ::testing::Values(
        EmptyReplyCase("NotFound", "404 Not Found"),
        EmptyReplyCase("NotModified", "304 Not Modified"),
        EmptyReplyCase("BadRequest", "400 Bad Request"),
        EmptyReplyCase("Forbidden", "403 Forbidden"),
        EmptyReplyCase("MethodNotAllowed", "405 Method Not Allowed"),
        EmptyReplyCase("InternalError", "500 Internal Server Error"),
        HeadCase{"Unauthorized", [](SocketClient& c) { c.SendUnauthorized(); },
                 "HTTP/1.1 401 Unauthorized\r\nConnection: Close\r\nContent-Length: 0\r\n"
                 "WWW-Authenticate: Basic realm=\"Lintaro\"\r\nServer: Lintaro\r\n\r\n"},
        HeadCase{"SecondStatusLineStartsAgain",
                 [](SocketClient& c) {
                   // A second status line starts the head over, so the X-Dropped header and the
                   // 500 status line never reach the peer.
                   c.SetStatusLine("500 Internal Server Error");
                   c.AddHeader("X-Dropped", "yes");
                   c.SendEmptyReply("404 Not Found");
                 },
                 EmptyReply("404 Not Found")},
        HeadCase{"PageWithBody",
                 [](SocketClient& c) {
                   // The body can be filled before the head, and SendReply sends the head first
                   // and then the body.
                   c.replyBody.Append("<p>hi</p>");
                   c.SetStatusLine("200 OK");
                   c.AddHeader("Content-Type", "text/html; charset=UTF-8");
                   // The length is the byte count of "<p>hi</p>", which is 9.
                   c.AddContentLength(static_cast<int32_t>(c.replyBody.length));
                   c.AddHeader("Connection", "Close");
                   // The last header value carries the extra CRLF that makes the blank line ending
                   // the head. SendReply does not add one, as the expected bytes show.
                   c.AddHeader("Server", "Lintaro\r\n");
                   c.SendReply();
                 },
                 "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n"
                 "Content-Length: 9\r\nConnection: Close\r\nServer: Lintaro\r\n\r\n<p>hi</p>"},
        HeadCase{"LongHeaderValueGrowsTheHead",
                 [](SocketClient& c) {
                   c.SetStatusLine("200 OK");
                   // 5000 bytes exceeds a first 1024-byte step of the head buffer, so the head
                   // must grow and still come out whole.
                   c.AddHeader("X-Long", std::string(5000, 'v'));
                   c.AddHeader("Server", "Lintaro\r\n");
                   c.SendReply();
                 },
                 "HTTP/1.1 200 OK\r\nX-Long: " + std::string(5000, 'v') +
                     "\r\nServer: Lintaro\r\n\r\n"}),
    testing::CaseName());

// The case gives the buffer's starting size, the bytes to be written, where they start, and the
// size expected afterwards.
struct GrowthCase {
  const char* name;
  size_t capacity;
  size_t count;
  size_t position;
  size_t expectedCapacity;
};

class ReserveSpace : public ::testing::TestWithParam<GrowthCase> {};

// ReserveReplySpace grows the buffer in whole steps of 1024 until position + count + 2 fits, and
// returns a pointer at position. For example, 500 + 3000 + 2 = 3502 gives 4096. For the request
// buffer, 3072 + 1024 + 2 = 4098 exceeds 4096, so it grows one step to 5120, from whatever size it
// had.
TEST_P(ReserveSpace, GrowsInStepsOf1024KeepingTwoBytesFree) {
  const GrowthCase& c = GetParam();
  std::vector<char> buffer(c.capacity, 'k');
  char* at = ReserveReplySpace(c.count, buffer, c.position);
  EXPECT_EQ(buffer.size(), c.expectedCapacity);
  EXPECT_EQ(at, buffer.data() + c.position);
  // When the buffer did not grow, its contents are not checked at all.
  if (c.expectedCapacity != c.capacity) {
    // Kept: the bytes before the position; everything after it is zero.
    EXPECT_EQ(std::string(buffer.data(), c.position), std::string(c.position, 'k'));
    EXPECT_EQ(std::string(at, buffer.size() - c.position),
              std::string(buffer.size() - c.position, '\0'));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReserveSpace,
                         ::testing::Values(GrowthCase{"Fits", 1024, 100, 0, 1024},
                                           GrowthCase{"LeavesExactlyTwoFree", 1024, 1021, 1, 1024},
                                           GrowthCase{"OneByteShort", 1024, 1022, 1, 2048},
                                           GrowthCase{"SeveralSteps", 1024, 3000, 500, 4096},
                                           GrowthCase{"RequestBuffer", 4096, 1024, 3072, 5120}),
                         testing::CaseName());

// A temporary file of `size` bytes with a pattern that shows misplaced chunks.
UniqueFd PatternFile(size_t size, std::string& contents) {
  // The i / 8192 term shifts the letter pattern every 8192 bytes, so a chunk sent at the wrong
  // offset differs from the expected bytes instead of repeating them.
  contents.resize(size);
  for (size_t i = 0; i < size; ++i) contents[i] = static_cast<char>('a' + (i * 7 + i / 8192) % 26);
  char name[] = "/tmp/lintaro-reply-XXXXXX";
  UniqueFd file(::mkstemp(name));
  ::unlink(name);
  EXPECT_EQ(::write(file.Get(), contents.data(), contents.size()),
            static_cast<ssize_t>(contents.size()));
  ::lseek(file.Get(), 5, SEEK_SET);  // the reply starts at the file's start regardless
  return file;
}

class FileBody : public ::testing::TestWithParam<size_t> {};

// A separate thread receives while SendReply writes. Files larger than the socket buffers would
// otherwise block the sender with nobody reading. The expected order is head, then the body "B",
// then the whole file.
TEST_P(FileBody, IsSentWholeAfterHeadAndBody) {
  std::string contents;
  UniqueFd file = PatternFile(GetParam(), contents);
  SocketPair pair;
  std::string received;
  std::thread reader([&] { received = pair.ReceiveUntilClosed(); });
  {
    SocketClient client(std::move(pair.server));
    client.replyFile = std::move(file);
    client.replyBody.Append("B");
    client.SetStatusLine("200 OK");
    client.AddHeader("Server", "Lintaro\r\n");
    client.SendReply();
  }
  reader.join();
  EXPECT_EQ(received, "HTTP/1.1 200 OK\r\nServer: Lintaro\r\n\r\nB" + contents);
}

// The sizes cover an empty file, one byte, exactly one 8192-byte pattern block, one byte past it,
// and a file of several megabytes.
INSTANTIATE_TEST_SUITE_P(Sizes, FileBody, ::testing::Values(0, 1, 8192, 8193, 3'000'001));

// A client that neither reads nor closes is given up after the stall limit.
TEST(SendReply, GivesUpOnAClientThatStopsReading) {
  std::string contents;
  // 16 MiB is far more than the socket buffers hold. pair.client stays open but is never read, so
  // the sending stalls once the buffers fill.
  UniqueFd file = PatternFile(16 * 1024 * 1024, contents);
  SocketPair pair;
  SocketClient client(std::move(pair.server));
  // A 300 ms stall limit makes SendReply give up quickly. The test passes simply by SendReply
  // returning.
  client.SetSendStallLimit(std::chrono::milliseconds(300));
  client.replyFile = std::move(file);
  client.SetStatusLine("200 OK");
  client.AddHeader("Server", "Lintaro\r\n");
  client.SendReply();  // returns although the peer took almost nothing
  SUCCEED();
}

// Bytes the client sends during a download are drained and the download still completes.
TEST(SendReply, InputDuringADownloadDoesNotDisturbIt) {
  std::string contents;
  UniqueFd file = PatternFile(2 * 1024 * 1024, contents);
  SocketPair pair;
  std::string received;
  std::thread reader;
  {
    // The announced body of 100000 bytes is still pending while the reply is sent, and the peer
    // writes all of it before it starts to read. The server side therefore has to take those bytes
    // in during sending, or both ends could block with full buffers.
    SocketClient client(std::move(pair.server));
    // The head of a request with a body, as a refused upload leaves it.
    ASSERT_TRUE(pair.Send("POST /f HTTP/1.1\r\nContent-Length: 100000\r\n\r\n"));
    while (!client.HeadComplete()) ASSERT_TRUE(client.ReadRequestStep());
    // The reader starts only after the head is complete, so the body bytes cannot mix into the
    // head read.
    reader = std::thread([&] {
      pair.Send(std::string(100'000, 'x'));
      received = pair.ReceiveUntilClosed();
    });
    client.replyFile = std::move(file);
    client.SetStatusLine("200 OK");
    client.AddHeader("Server", "Lintaro\r\n");
    client.SendReply();
  }
  reader.join();
  EXPECT_EQ(received, "HTTP/1.1 200 OK\r\nServer: Lintaro\r\n\r\n" + contents);
}

}  // namespace
}  // namespace lintaro
