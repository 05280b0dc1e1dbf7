// The request head as received in pieces and cut in place; header look-up; URL decoding.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "server/connection_thread.h"
#include "server/socket_client.h"
#include "server/tests/case_name.h"
#include "server/tests/socket_pair.h"

namespace lintaro {
namespace {

using testing::SocketPair;
using namespace std::string_literals;

// Sends each piece and runs one read step after it; gives the last step's result.
bool SendInPieces(SocketPair& pair, SocketClient& client, const std::vector<std::string>& pieces) {
  // Each piece gets exactly one read step, so the test decides how the bytes are split across
  // reads. The first failing step ends the loop.
  bool ok = true;
  for (const std::string& piece : pieces) {
    EXPECT_TRUE(pair.Send(piece));
    ok = client.ReadRequestStep();
    if (!ok) break;
  }
  return ok;
}

// method, target and query are checked only when complete is true.
struct HeadCase {
  const char* name;
  std::vector<std::string> pieces;
  bool complete;
  const char* method;
  const char* target;
  const char* query;  // nullptr: none
};

class HeadParsing : public ::testing::TestWithParam<HeadCase> {};

// Method, target and query are cut as strings within the received head. The query is what follows
// the first '?', it is not percent-decoded, and an empty query is different from no query
// (nullptr).
TEST_P(HeadParsing, CutsTheRequestLine) {
  const HeadCase& c = GetParam();
  SocketPair pair;
  SocketClient client(std::move(pair.server));
  ASSERT_TRUE(SendInPieces(pair, client, c.pieces));
  ASSERT_EQ(client.HeadComplete(), c.complete);
  if (!c.complete) return;
  EXPECT_STREQ(client.Method(), c.method);
  EXPECT_STREQ(client.Target(), c.target);
  if (c.query == nullptr) {
    EXPECT_EQ(client.Query(), nullptr);
  } else {
    ASSERT_NE(client.Query(), nullptr);
    EXPECT_STREQ(client.Query(), c.query);
  }
}

// DoubleSpace shows that extra spaces before the target are skipped. EncodedTargetWithQuery shows
// that the target stays percent-encoded.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeadParsing,
    ::testing::Values(
        HeadCase{"OnePiece", {"GET /x HTTP/1.1\r\nHost: h\r\n\r\n"}, true, "GET", "/x", nullptr},
        HeadCase{"ManyPieces",
                 {"G", "ET /fo", "lder/a.txt HT", "TP/1.1\r", "\nHost: h\r\n", "\r", "\n"},
                 true,
                 "GET",
                 "/folder/a.txt",
                 nullptr},
        HeadCase{"NotYetComplete", {"GET /x HTTP/1.1\r\nHost: h\r\n"}, false, "", "", nullptr},
        HeadCase{
            "DoubleSpace", {"GET  /x HTTP/1.1\r\nHost: h\r\n\r\n"}, true, "GET", "/x", nullptr},
        HeadCase{"EncodedTargetWithQuery",
                 {"GET /a%20b?tn HTTP/1.1\r\nHost: h\r\n\r\n"},
                 true,
                 "GET",
                 "/a%20b",
                 "tn"},
        HeadCase{"EmptyQuery", {"GET /a? HTTP/1.1\r\nHost: h\r\n\r\n"}, true, "GET", "/a", ""},
        HeadCase{"OnlyFirstQuestionMarkCuts",
                 {"POST /a?b?c HTTP/1.0\r\nX: y\r\n\r\n"},
                 true,
                 "POST",
                 "/a",
                 "b?c"}),
    testing::CaseName());

struct RefusedCase {
  const char* name;
  std::string head;
};

class RefusedHeads : public ::testing::TestWithParam<RefusedCase> {};

// Each refused head makes a step fail sooner or later; the caller then closes without a reply.
TEST_P(RefusedHeads, StepFails) {
  SocketPair pair;
  SocketClient client(std::move(pair.server));
  ASSERT_TRUE(pair.Send(GetParam().head));
  bool ok = true;
  for (int step = 0; ok && step < 20 && !client.HeadComplete(); ++step) {
    ok = client.ReadRequestStep();
  }
  EXPECT_FALSE(ok);
}

// A head is refused when it has no header line, when the request line lacks a space or a version,
// or when more than 8192 bytes arrive without an end. A zero byte hides the blank line that
// follows it, so that head also runs past 8192 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedHeads,
    ::testing::Values(RefusedCase{"NoHeaderLines", "GET / HTTP/1.1\r\n\r\n"},
                      RefusedCase{"NoSpace", "GET\r\nHost: h\r\n\r\n"},
                      RefusedCase{"NoVersion", "GET /x\r\nHost: h\r\n\r\n"},
                      RefusedCase{"LongerThan8192",
                                  "GET / HTTP/1.1\r\nX: " + std::string(9000, 'a')},
                      RefusedCase{"ZeroByteHidesTheEnd",
                                  "GET / HTTP/1.1\r\nX: a\0b\r\n\r\n"s + std::string(9000, 'c')}),
    testing::CaseName());

TEST(ReadRequestStep, AcceptsABlankLineInTheStepThatPasses8192) {
  SocketPair pair;
  SocketClient client(std::move(pair.server));
  // The head is padded to 8190 bytes without an end: the first 20 bytes plus 8170 letters.
  std::string head = "GET /x HTTP/1.1\r\nX: ";
  head += std::string(8190 - head.size(), 'a');  // 8190 bytes, no end yet
  ASSERT_TRUE(pair.Send(head));
  // With nothing new to read, each of the eight steps still succeeds and the head stays
  // incomplete.
  for (int step = 0; step < 8; ++step) ASSERT_TRUE(client.ReadRequestStep());
  ASSERT_FALSE(client.HeadComplete());
  // The step that brings the total past 8192 is still accepted, because it contains the blank
  // line.
  ASSERT_TRUE(pair.Send("\r\n\r\n"));  // this step carries the count to 8194
  ASSERT_TRUE(client.ReadRequestStep());
  EXPECT_TRUE(client.HeadComplete());
}

TEST(ReadRequestStep, PeerClosingFails) {
  SocketPair pair;
  SocketClient client(std::move(pair.server));
  // Resetting the peer closes it, so the next read sees the end of the stream and the step fails.
  pair.client.Reset();
  EXPECT_FALSE(client.ReadRequestStep());
}

TEST(ReadRequestStep, NothingToReadIsNoFailure) {
  SocketPair pair;
  SocketClient client(std::move(pair.server));
  // With no bytes pending, a step succeeds and leaves the head incomplete, so the caller must wait
  // and try again.
  EXPECT_TRUE(client.ReadRequestStep());
  EXPECT_FALSE(client.HeadComplete());
}

TEST(ReadRequestStep, KeepsBodyBytesThatCameWithTheHead) {
  SocketPair pair;
  SocketClient client(std::move(pair.server));
  // The body arrives in the same read as the head. The bytes after the blank line become the start
  // of Body().
  ASSERT_TRUE(pair.Send("POST /up HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello"));
  ASSERT_TRUE(client.ReadRequestStep());
  ASSERT_TRUE(client.HeadComplete());
  EXPECT_EQ(std::string(client.Body(), client.BodyBytesReceived()), "hello");
}

// A client that streams without end must not grow the connection's memory without bound.
TEST(ReadRequestStep, DrainedBytesBeyondTheKeptBodyAreDropped) {
  SocketPair pair;
  SocketClient client(std::move(pair.server));
  // With a huge Content-Length, the client sends 8 blocks of 64 KiB, 512 KiB in all, and each
  // block gets 64 read steps.
  ASSERT_TRUE(pair.Send("POST /up HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n"));
  ASSERT_TRUE(client.ReadRequestStep());
  ASSERT_TRUE(client.HeadComplete());
  const std::string block(64 * 1024, 'z');
  for (int round = 0; round < 8; ++round) {
    ASSERT_TRUE(pair.Send(block));
    for (int step = 0; step < 64; ++step) ASSERT_TRUE(client.ReadRequestStep());
  }
  // The count of bytes received stops between kKeptBodyBytes and 1024 bytes more, whatever the
  // client keeps sending. The first bytes of the body stay in place.
  EXPECT_GE(client.BodyBytesReceived(), SocketClient::kKeptBodyBytes);
  EXPECT_LE(client.BodyBytesReceived(), SocketClient::kKeptBodyBytes + 1024);
  EXPECT_EQ(std::string_view(client.Body(), 16), std::string(16, 'z'));
}

TEST(ReadRequestHead, GivesUpOnAHeadThatNeverEnds) {
  SocketPair pair;
  SocketClient client(std::move(pair.server));
  // The head is cut off in the middle of a header name, and no more bytes follow.
  ASSERT_TRUE(pair.Send("GET /x HTTP/1.1\r\nHost"));
  // ReadRequestHead gives up when the time limit runs out, here after 200 ms, instead of waiting
  // forever.
  EXPECT_FALSE(ReadRequestHead(client, std::chrono::milliseconds(200)));
}

TEST(ReadRequestHead, ReadsAHeadSentLater) {
  SocketPair pair;
  SocketClient client(std::move(pair.server));
  ASSERT_TRUE(pair.Send("GET /x HTTP/1.1\r\n"));
  // The rest of the head comes 50 ms later. ReadRequestHead keeps waiting across the gap, within
  // its 10 second limit.
  std::thread late([&pair] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pair.Send("Host: h\r\n\r\n");
  });
  EXPECT_TRUE(ReadRequestHead(client, std::chrono::milliseconds(10'000)));
  late.join();
  EXPECT_STREQ(client.Target(), "/x");
}

struct HeaderCase {
  const char* name;
  const char* lookedUp;
  const char* expected;  // nullptr: not found
};

class HeaderLookUp : public ::testing::TestWithParam<HeaderCase> {};

// Names match without regard to letter case and only as whole names, and a space before the colon
// makes a line match nothing. Spaces after the colon are skipped, while trailing spaces are kept.
// Of two lines with the same name the first counts, and bytes after the blank line are never
// searched.
TEST_P(HeaderLookUp, FindsTheFirstLineOfThatName) {
  SocketPair pair;
  SocketClient client(std::move(pair.server));
  EXPECT_EQ(client.GetHeader("Host"), nullptr);  // nothing before the head is complete
  ASSERT_TRUE(
      pair.Send("GET / HTTP/1.1\r\n"
                "content-length:10\r\n"
                "Content-Type :text/plain\r\n"
                "X-Spaces:   padded  \r\n"
                "Cookie: a=1\r\n"
                "Cookie: b=2\r\n"
                "Host: example\r\n\r\n"
                "Body-Line: not a header"));
  ASSERT_TRUE(client.ReadRequestStep());
  ASSERT_TRUE(client.HeadComplete());
  const HeaderCase& c = GetParam();
  const char* value = client.GetHeader(c.lookedUp);
  if (c.expected == nullptr) {
    EXPECT_EQ(value, nullptr);
  } else {
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, c.expected);
    // A second look-up, after the first wrote its zero, finds the same.
    EXPECT_STREQ(client.GetHeader(c.lookedUp), c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeaderLookUp,
                         ::testing::Values(HeaderCase{"NoSpaceLowerCase", "Content-Length", "10"},
                                           HeaderCase{"SpaceBeforeColon", "Content-Type", nullptr},
                                           HeaderCase{"TrailingSpacesKept", "x-spaces", "padded  "},
                                           HeaderCase{"FirstOfTwo", "Cookie", "a=1"},
                                           HeaderCase{"LastLine", "Host", "example"},
                                           HeaderCase{"PrefixIsNotAName", "Hos", nullptr},
                                           HeaderCase{"BodyIsNotSearched", "Body-Line", nullptr}),
                         testing::CaseName());

struct DecodeCase {
  const char* name;
  std::string encoded;
  std::string decoded;
};

class UrlDecoding : public ::testing::TestWithParam<DecodeCase> {};

// UrlDecode reads + as a space and stops at the first unescaped &. It decodes %XX in either letter
// case, including %00. A cut escape such as %4 at the end decodes its one digit, while a lone % or
// non-hex digits stay as they are. Bytes that are not valid UTF-8 become U+FFFD, EF BF BD. %2F and
// %26 decode to plain / and & with no special meaning.
TEST_P(UrlDecoding, Decodes) {
  EXPECT_EQ(UrlDecode(GetParam().encoded), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(Cases, UrlDecoding,
                         ::testing::Values(DecodeCase{"Utf8", "caf%C3%A9", "caf\xC3\xA9"},
                                           DecodeCase{"EncodedPlus", "a%2Bb", "a+b"},
                                           DecodeCase{"PlusIsSpace", "a+b", "a b"},
                                           DecodeCase{"AmpersandEnds", "x&y", "x"},
                                           DecodeCase{"EncodedAmpersandStays", "x%26y", "x&y"},
                                           DecodeCase{"EncodedSlashStays", "a%2Fb", "a/b"},
                                           DecodeCase{"LowerCaseHex", "%7e", "~"},
                                           DecodeCase{"ZeroByte", "a%00b", "a\0b"s},
                                           DecodeCase{"CutEscapeAtTheEnd", "ab%4", "ab\x04"},
                                           DecodeCase{"LonePercentAtTheEnd", "100%", "100%"},
                                           DecodeCase{"NotHexStaysAsItIs", "%zz1", "%zz1"},
                                           DecodeCase{"InvalidUtf8Replaced", "a%FFb",
                                                      "a\xEF\xBF\xBD"
                                                      "b"},
                                           DecodeCase{"Empty", "", ""}),
                         testing::CaseName());

// The arguments are a time limit in milliseconds, a socket and a kind letter. The socket is both
// readable and writable here, yet an unknown kind such as 'x' gives false at once despite the 60
// second limit. 'r' and 'W' succeed even with no waiting time.
TEST(WaitSocket, UnknownKindIsFalseAtOnce) {
  SocketPair pair;
  ASSERT_TRUE(pair.Send("x"));  // readable, writable: only the kind can make it false
  EXPECT_FALSE(WaitSocket(60'000, pair.server.Get(), 'x'));
  EXPECT_TRUE(WaitSocket(0, pair.server.Get(), 'r'));
  EXPECT_TRUE(WaitSocket(0, pair.server.Get(), 'W'));
}

// With no bytes pending, waiting 10 ms to read ends in false.
TEST(WaitSocket, NothingToReadTimesOut) {
  SocketPair pair;
  EXPECT_FALSE(WaitSocket(10, pair.server.Get(), 'R'));
}

}  // namespace
}  // namespace lintaro
