/*
 * Tests SendThumbnail by writing a raw HTTP request into one end of a Unix socket pair, letting a
 * real SocketClient read the head, and then reading back the whole reply. Request splits the reply
 * into head and body, and Reply gives the status line and single header values. The fixture writes
 * a black 1024 x 768 JPEG whose modification time is fixed at kFileTime, so Last-Modified and the
 * If-Modified-Since comparisons are the same on every run. Each test checks the exact reply head,
 * and for 200 replies it also decodes the JPEG body with ProbeJpeg.
 */
#include "thumbnails/send_thumbnail.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/http_date.h"
#include "thumbnails/tests/case_name.h"
#include "thumbnails/tests/jpeg_probe.h"
#include "thumbnails/tests/test_pictures.h"

namespace lintaro {
namespace {

constexpr int64_t kFileTime = 1'000'000'000;  // Sun, 09 Sep 2001 01:46:40 GMT

struct Reply {
  // The head includes its final "\r\n\r\n", so every header line, including the last one, ends in
  // "\r\n".
  std::string head;  // up to and including the blank line
  std::vector<uint8_t> body;
  std::string Status() const { return head.substr(0, head.find("\r\n")); }
  std::string Header(const std::string& name) const {
    // The search needs a leading "\r\n", so it never matches the status line or the middle of
    // another header's value. The match is case-sensitive, and an absent header gives an empty
    // string.
    const size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    // Skips "\r\n", the name and ": ". For "Date" that is 2 + 4 + 2 = 8 characters past the match.
    const size_t from = at + 4 + name.size();
    return head.substr(from, head.find("\r\n", from) - from);
  }
};

// Feeds the request through one end of a socket pair into a real connection object, lets
// SendThumbnail answer, and reads everything that came back until the connection closed.
Reply Request(const std::string& path, const std::string& extraHeaders = "") {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return {};
  UniqueFd peer(ends[1]);
  const std::string request =
      "GET /pictures/file?tn HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
  // The whole request is written before the connection reads anything, and the socket pair's
  // buffer holds it until ReadRequestStep takes it.
  EXPECT_EQ(write(peer.Get(), request.data(), request.size()),
            static_cast<ssize_t>(request.size()));
  {
    // The connection lives only inside this block. When it is destroyed, its end of the pair is
    // released, and only then can the read loop below see end of file instead of waiting for more
    // data.
    SocketClient connection{UniqueFd(ends[0])};
    while (!connection.HeadComplete()) {
      if (!connection.ReadRequestStep()) {
        ADD_FAILURE() << "the request head was not read";
        return {};
      }
    }
    LintaroItem2 item;
    item.isVirtual = 0;
    item.path = path;
    SendThumbnail(connection, item);
  }
  std::string all;
  char chunk[4096];
  // Reads until read returns 0 (the other end closed) or -1, so `all` holds every byte
  // SendThumbnail sent.
  for (ssize_t got; (got = read(peer.Get(), chunk, sizeof chunk)) > 0;) all.append(chunk, got);
  Reply reply;
  // The first blank line ends the head. Any later "\r\n\r\n" bytes inside the JPEG stay in the
  // body.
  const size_t end = all.find("\r\n\r\n");
  if (end == std::string::npos) {
    ADD_FAILURE() << "no complete reply head in: " << all;
    return reply;
  }
  reply.head = all.substr(0, end + 4);
  reply.body.assign(all.begin() + static_cast<std::ptrdiff_t>(end + 4), all.end());
  return reply;
}

// Sets both the access time and the modification time. A failing ASSERT returns only from this
// helper, not from the calling test.
void SetFileTime(const std::string& path, int64_t unixSeconds) {
  const timespec times[2] = {{unixSeconds, 0}, {unixSeconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The tail every bodiless reply here is expected to end with: no Content-Type, and Content-Length
// 0.
const std::string kEmptyReplyEnd =
    "\r\nConnection: Close\r\nContent-Length: 0\r\nServer: Lintaro\r\n\r\n";

class SendThumbnailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    photo_ = folder_.File("photo.JPG");
    ASSERT_TRUE(testing::WriteSolidPicture(photo_, 1024, 768, {0, 0, 0, 255}));
    SetFileTime(photo_, kFileTime);
  }
  testing::TempFolder folder_;
  std::string photo_;
};

// The expected head lists every header in order. Date is copied from the reply because it carries
// the current time, so only its presence and its parse are checked.
TEST_F(SendThumbnailTest, TileReplyCarriesItsHeadersInOrder) {
  const Reply reply = Request(photo_);
  ASSERT_EQ(reply.Status(), "HTTP/1.1 200 OK");
  const std::string expectedHead =
      "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " +
      std::to_string(reply.body.size()) +
      "\r\nConnection: Close\r\nCache-Control: private, max-age=0\r\nLast-Modified: " +
      HttpDate(kFileTime) + "\r\nDate: " + reply.Header("Date") + "\r\nServer: Lintaro\r\n\r\n";
  EXPECT_EQ(reply.head, expectedHead);
  EXPECT_EQ(reply.Header("Last-Modified"), "Sun, 09 Sep 2001 01:46:40 GMT");
  EXPECT_TRUE(ParseHttpDate(reply.Header("Date")).has_value());

  const auto tile = testing::ProbeJpeg(reply.body);
  ASSERT_TRUE(tile.has_value());
  // The tile is always 80 x 80 whatever the picture's proportions; the picture is placed inside it
  // with white around it.
  EXPECT_EQ(tile->width, 80u);
  EXPECT_EQ(tile->height, 80u);
  // Both sampling factors of the luma component are expected to be 2.
  EXPECT_EQ(tile->lumaSampling[0], 2);
  EXPECT_EQ(tile->lumaSampling[1], 2);
  EXPECT_EQ(tile->xDensity, 96);
  // 1024 x 768 shows as 80 x 60: ten white rows above, then the black picture.
  EXPECT_GE(tile->Luma(40, 9), 191);
  EXPECT_LE(tile->Luma(40, 10), 64);
  EXPECT_LE(tile->Luma(40, 69), 64);
  EXPECT_GE(tile->Luma(40, 70), 191);
}

// One row: the If-Modified-Since value sent, and the status line expected back.
struct ConditionalCase {
  const char* ifModifiedSince;
  const char* status;
};

// Names the row in test listings and failure messages.
void PrintTo(const ConditionalCase& c, std::ostream* out) {
  *out << "\"" << c.ifModifiedSince << "\"";
}

// The three date forms that name the file's exact second give 304. One second earlier, one second
// later, a year later, an unparsable value and an empty value all give 200. So only an equal
// second counts, not merely one that is no older.
const ConditionalCase kConditionalCases[] = {
    {"Sun, 09 Sep 2001 01:46:40 GMT", "HTTP/1.1 304 Not Modified"},
    {"Sunday, 09-Sep-01 01:46:40 GMT", "HTTP/1.1 304 Not Modified"},
    {"Sun Sep  9 01:46:40 2001", "HTTP/1.1 304 Not Modified"},
    // Only the second counts, not the weekday.
    {"Mon, 09 Sep 2001 01:46:40 GMT", "HTTP/1.1 304 Not Modified"},
    {"Sun, 09 Sep 2001 01:46:39 GMT", "HTTP/1.1 200 OK"},
    {"Sun, 09 Sep 2001 01:46:41 GMT", "HTTP/1.1 200 OK"},
    {"Sun, 09 Sep 2002 01:46:40 GMT", "HTTP/1.1 200 OK"},
    {"yesterday", "HTTP/1.1 200 OK"},
    {"", "HTTP/1.1 200 OK"},
};

class ConditionalTest : public SendThumbnailTest,
                        public ::testing::WithParamInterface<ConditionalCase> {};

TEST_P(ConditionalTest, EqualSecondGivesNotModified) {
  const Reply reply =
      Request(photo_, std::string("If-Modified-Since: ") + GetParam().ifModifiedSince + "\r\n");
  EXPECT_EQ(reply.Status(), GetParam().status) << GetParam().ifModifiedSince;
  // A 304 must carry the bodiless head and nothing after it. Any other status must carry a
  // decodable 80-pixel-wide tile; value_or turns a failed decode into a mismatch instead of a
  // dereference of an empty optional.
  if (reply.Status() == "HTTP/1.1 304 Not Modified") {
    EXPECT_EQ(reply.head, std::string("HTTP/1.1 304 Not Modified") + kEmptyReplyEnd);
    EXPECT_TRUE(reply.body.empty());
  } else {
    EXPECT_EQ(testing::ProbeJpeg(reply.body).value_or(testing::JpegProbe{}).width, 80u);
  }
}

INSTANTIATE_TEST_SUITE_P(Dates, ConditionalTest, ::testing::ValuesIn(kConditionalCases),
                         [](const auto& row) {
                           // The row index goes into the name as well as the header value.
                           return testing::CaseName(row.index, row.param.ifModifiedSince);
                         });

TEST_F(SendThumbnailTest, MissingFileGivesNotFound) {
  // The path lies in the temporary folder but the file was never created.
  const Reply reply = Request(folder_.File("gone.jpg"));
  EXPECT_EQ(reply.head, std::string("HTTP/1.1 404 Not Found") + kEmptyReplyEnd);
  EXPECT_TRUE(reply.body.empty());
}

TEST_F(SendThumbnailTest, NameThatIsNoImageGivesBadRequest) {
  // Both files exist and hold text, but neither name has an image suffix: one has two dots, one
  // has none.
  for (const char* name : {"archive.tar.gz", "README"}) {
    const std::string path = folder_.File(name);
    std::ofstream(path) << "not a picture";
    const Reply reply = Request(path);
    EXPECT_EQ(reply.head, std::string("HTTP/1.1 400 Bad Request") + kEmptyReplyEnd) << name;
  }
}

// The date is looked at before the name: a browser revalidating gets 304 whatever the file.
TEST_F(SendThumbnailTest, NotModifiedIsDecidedBeforeTheName) {
  const std::string path = folder_.File("archive.tar.gz");
  std::ofstream(path) << "not a picture";
  // The time matches the header exactly, so the date check alone decides the reply. Without this
  // match, the name would give 400.
  SetFileTime(path, kFileTime);
  const Reply reply = Request(path, "If-Modified-Since: Sun, 09 Sep 2001 01:46:40 GMT\r\n");
  EXPECT_EQ(reply.Status(), "HTTP/1.1 304 Not Modified");
}

TEST_F(SendThumbnailTest, TextFileNamedAsImageGivesWhiteTile) {
  // The name has an image suffix but the content is plain text. The reply is still 200, with a
  // tile that is white everywhere.
  const std::string path = folder_.File("notes.png");
  std::ofstream(path) << "These are notes.\n";
  const Reply reply = Request(path);
  ASSERT_EQ(reply.Status(), "HTTP/1.1 200 OK");
  const auto tile = testing::ProbeJpeg(reply.body);
  ASSERT_TRUE(tile.has_value());
  EXPECT_EQ(tile->width, 80u);
  // Samples every seventh pixel, 0, 7, …, 77, in both directions: 144 points, each of which must
  // be near white (at least 250).
  for (uint32_t y = 0; y < 80; y += 7) {
    for (uint32_t x = 0; x < 80; x += 7) ASSERT_GE(tile->Luma(x, y), 250);
  }
}

}  // namespace
}  // namespace lintaro
