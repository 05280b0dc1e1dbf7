/*
 * Tests the helpers that reach a router: header lookup in raw reply text, URL splitting, request
 * text building, HTMLRequest against FakeGateway's loopback HTTP server, socket readiness, and the
 * root device search against its SSDP responder. Table tests run every case in one loop and label
 * each failure with its input. The loopback tests set canned replies first and then inspect what
 * the fake recorded.
 */
#include "portmap/gateway_transport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "fake_gateway.h"
#include "platform/unique_fd.h"

namespace lintaro {
namespace {

using testing::FakeGateway;

struct HeaderCase {
  const char* text;
  const char* name;
  const char* value;  // nullptr: none
};

// The name matches case-insensitively, only at the start of a line and only with the colon right
// after it, so "STX", "ST :" and "None-Here" all miss. Spaces and tabs after the colon are
// skipped, but trailing ones are kept. The first of two lines wins. A blank line does not end the
// search. An empty value gives "" rather than nothing.
const HeaderCase kHeaderCases[] = {
    {"HTTP/1.1 200 OK\r\nLocation: http://x/d.xml\r\n\r\n", "LOCATION", "http://x/d.xml"},
    {"HTTP/1.1 200 OK\r\nlOcAtIoN:\t  http://x/d.xml  \r\n", "LOCATION", "http://x/d.xml  "},
    {"ST:upnp:rootdevice\r\n", "ST", "upnp:rootdevice"},
    {"STX: a\r\nST : b\r\n", "ST", nullptr},
    {"A: 1\r\n\r\nbody\nST: late\n", "ST", "late"},
    {"Empty:\r\nX: 1", "EMPTY", ""},
    {"First: 1\r\nFirst: 2\r\n", "First", "1"},
    {"Value: at the end", "VALUE", "at the end"},
    {"X: 1\r\nNone-Here: 2", "Here", nullptr},
};

TEST(GetHeaderValue, Table) {
  for (const HeaderCase& c : kHeaderCases) {
    const auto value = GetHeaderValue(c.text, c.name);
    if (c.value) {
      EXPECT_EQ(value, std::optional<std::string>(c.value)) << c.text;
    } else {
      EXPECT_FALSE(value.has_value()) << c.text;
    }
  }
}

struct UrlCase {
  const char* url;
  bool ok;
  const char* host;
  uint16_t port;
  const char* path;
};

// The scheme is not checked and no "//" is needed. The port defaults to 80. Its digits are read up
// to the first non-digit, so "8080junk" gives 8080 and "abc" gives 0. The port is kept in 16 bits,
// so 65537 gives 1. A URL with no path after the host is refused, with or without a port.
const UrlCase kUrlCases[] = {
    {"http://192.168.1.1/rootDesc.xml", true, "192.168.1.1", 80, "/rootDesc.xml"},
    {"http://router.lan:80/desc", true, "router.lan", 80, "/desc"},
    {"http://192.168.1.1:49152/gatedesc.xml", true, "192.168.1.1", 49152, "/gatedesc.xml"},
    {"HTTP://host:65537/x", true, "host", 1, "/x"},
    {"http://host:abc/x", true, "host", 0, "/x"},
    {"http://host:8080junk/p/q", true, "host", 8080, "/p/q"},
    {"anything:host/p", true, "host", 80, "/p"},
    {"http://192.168.1.1:5000", false, "", 0, ""},
    {"http://192.168.1.1", false, "", 0, ""},
    {"no colon here/p", false, "", 0, ""},
};

TEST(ParseHTTPURL, Table) {
  for (const UrlCase& c : kUrlCases) {
    const auto parts = ParseHTTPURL(c.url);
    ASSERT_EQ(parts.has_value(), c.ok) << c.url;
    if (!parts) continue;
    EXPECT_EQ(parts->host, c.host) << c.url;
    EXPECT_EQ(parts->port, c.port) << c.url;
    EXPECT_EQ(parts->path, c.path) << c.url;
  }
}

// Port 80 leaves the Host line without a suffix, and an empty body adds no Content-Length line.
TEST(BuildGatewayRequestText, GetHasNoLengthAndPort80NoSuffix) {
  EXPECT_EQ(BuildGatewayRequestText("10.0.0.1", "/rootDesc.xml", 80, "GET", "", ""),
            "GET /rootDesc.xml HTTP/1.1\r\nAccept: text/xml, application/xml\r\n"
            "User-Agent: GetExtIP\r\nHost: 10.0.0.1\r\nConnection: Close\r\n"
            "Cache-Control: no-cache\r\nPragma: no-cache\r\n\r\n");
}

// Extra lines go in verbatim between User-Agent and Host. Content-Length counts the body bytes: 4
// for "<b/>".
TEST(BuildGatewayRequestText, PostCarriesExtraLinesPortAndLength) {
  EXPECT_EQ(BuildGatewayRequestText("router", "/ctl", 5000, "POST", "X-A: 1\r\nX-B: 2\r\n", "<b/>"),
            "POST /ctl HTTP/1.1\r\nAccept: text/xml, application/xml\r\n"
            "User-Agent: GetExtIP\r\nX-A: 1\r\nX-B: 2\r\nHost: router:5000\r\nConnection: Close\r\n"
            "Content-Length: 4\r\nCache-Control: no-cache\r\nPragma: no-cache\r\n\r\n<b/>");
}

std::string RawReply(const std::string& statusLine, const std::string& headers,
                     const std::string& body) {
  return statusLine + "\r\n" + headers + "\r\n" + body;
}

struct ReplyCase {
  const char* label;
  std::string raw;
  int status;
  std::optional<std::string> body;
};

TEST(HTMLRequest, RepliesFromALoopbackServer) {
  const std::string big(40000, 'x');
  const std::string tooBig(kMaxGatewayReplyBytes + 1, 'y');
  // Only a complete Content-Length body is accepted. A missing length, chunked encoding, length 0,
  // a short body or one past kMaxGatewayReplyBytes each give status 0 and no body, even after "200
  // OK". A 500 reply still returns its body. The body ends at the first NUL byte, so "ab\0cd"
  // comes back as "ab".
  const ReplyCase cases[] = {
      {"plain 200", RawReply("HTTP/1.1 200 OK", "Content-Length: 5\r\n", "hello"), 200, "hello"},
      {"lower-case length header", RawReply("HTTP/1.1 200 OK", "content-length: 5\r\n", "hello"),
       200, "hello"},
      {"fault with status 500",
       RawReply("HTTP/1.1 500 Internal Server Error", "Content-Length: 7\r\n", "<fault>"), 500,
       "<fault>"},
      {"larger than the first buffer",
       RawReply("HTTP/1.1 200 OK", "Content-Length: 40000\r\n", big), 200, big},
      {"body cut at a NUL byte",
       RawReply("HTTP/1.1 200 OK", "Content-Length: 5\r\n", std::string("ab\0cd", 5)), 200, "ab"},
      {"no Content-Length", RawReply("HTTP/1.1 200 OK", "Connection: close\r\n", "hello"), 0,
       std::nullopt},
      {"chunked",
       RawReply("HTTP/1.1 200 OK", "Transfer-Encoding: chunked\r\n", "5\r\nhello\r\n0\r\n\r\n"), 0,
       std::nullopt},
      {"Content-Length 0", RawReply("HTTP/1.1 200 OK", "Content-Length: 0\r\n", ""), 0,
       std::nullopt},
      {"shorter than announced", RawReply("HTTP/1.1 200 OK", "Content-Length: 50\r\n", "short"), 0,
       std::nullopt},
      {"beyond the size a reply may have",
       RawReply("HTTP/1.1 200 OK", "Content-Length: " + std::to_string(tooBig.size()) + "\r\n",
                tooBig),
       0, std::nullopt},
  };
  FakeGateway gateway;
  for (const ReplyCase& c : cases) {
    gateway.SetRawReply("/doc", c.raw);
    const GatewayReply reply = HTMLRequest("127.0.0.1", "/doc", gateway.HttpPort(), "GET", "", "");
    EXPECT_EQ(reply.status, c.status) << c.label;
    EXPECT_EQ(reply.body, c.body) << c.label;
    EXPECT_EQ(reply.localAddress, "127.0.0.1") << c.label;
  }
}

TEST(HTMLRequest, SendsTheRequestBytesAsBuilt) {
  FakeGateway gateway;
  gateway.SetRawReply("/ctl", RawReply("HTTP/1.1 200 OK", "Content-Length: 2\r\n", "ok"));
  const GatewayReply reply =
      HTMLRequest("127.0.0.1", "/ctl", gateway.HttpPort(), "POST", "X-A: 1\r\n", "payload");
  EXPECT_EQ(reply.body, "ok");
  const auto requests = gateway.RequestsReceived();
  ASSERT_EQ(requests.size(), 1u);
  // The fake records the head without the blank line, so appending "\r\n\r\n" and the body
  // rebuilds the exact bytes sent.
  EXPECT_EQ(requests[0].head + "\r\n\r\n" + requests[0].body,
            BuildGatewayRequestText("127.0.0.1", "/ctl", gateway.HttpPort(), "POST", "X-A: 1\r\n",
                                    "payload"));
}

TEST(HTMLRequest, RefusedConnectionGivesNothing) {
  // A port that was just free: bound, never listened on, then released.
  UniqueFd probe(socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(probe.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  // bind was given port 0, so getsockname reads back the port the kernel chose.
  getsockname(probe.Get(), reinterpret_cast<sockaddr*>(&address), &length);
  const uint16_t port = ntohs(address.sin_port);
  probe.Reset();

  const GatewayReply reply = HTMLRequest("127.0.0.1", "/", port, "GET", "", "");
  EXPECT_FALSE(reply.body.has_value());
  EXPECT_EQ(reply.status, 0);
}

TEST(WaitGatewaySocket, UnknownKindIsNeverReady) {
  UniqueFd fd(socket(AF_INET, SOCK_DGRAM, 0));
  // A fresh UDP socket is writable at once, so 'W' returns true. An unknown kind letter returns
  // false.
  EXPECT_TRUE(WaitGatewaySocket(fd.Get(), 'W'));
  EXPECT_FALSE(WaitGatewaySocket(fd.Get(), 'x'));
}

TEST(UPnPGetRootDeviceLocaion, SendsTheExactSearchAndTakesTheFirstRootDevice) {
  FakeGateway gateway;
  // Only the third answer is taken. The first has another search target, and the second has no
  // Location. The "upnp:rootdevice" match ignores case in both the header name and the value, and
  // the fourth answer is never reached.
  gateway.SetSsdpAnswers({
      testing::SsdpAnswer("http://127.0.0.1/ignored.xml",
                          "urn:schemas-upnp-org:device:InternetGatewayDevice:1"),
      "HTTP/1.1 200 OK\r\nST: upnp:rootdevice\r\n\r\n",  // no location: ignored too
      "HTTP/1.1 200 OK\r\nst: UPNP:RootDevice\r\nLocation: http://127.0.0.1:5/first.xml\r\n\r\n",
      testing::SsdpAnswer("http://127.0.0.1:5/second.xml"),
  });
  EXPECT_EQ(UPnPGetRootDeviceLocaion(gateway.Ssdp()), "http://127.0.0.1:5/first.xml");
  const auto searches = gateway.SearchesReceived();
  ASSERT_EQ(searches.size(), 1u);
  // Exactly one search is sent. It has no space after the Host and ST colons, and it names the
  // multicast group even though it goes to the fake's loopback port.
  EXPECT_EQ(searches[0],
            "M-SEARCH * HTTP/1.1\r\nHost:239.255.255.250:1900\r\nST:upnp:rootdevice\r\n"
            "Man:\"ssdp:discover\"\r\nMX:3\r\n\r\n");
}

TEST(UPnPGetRootDeviceLocaion, OtherSearchTargetsOnlyGiveNothingAfterTheWait) {
  FakeGateway gateway;
  gateway.SetSsdpAnswers({testing::SsdpAnswer("http://127.0.0.1/x.xml",
                                              "urn:schemas-upnp-org:service:WANIPConnection:1")});
  // An answer for a service search target does not count, so the call gives nothing only after its
  // wait runs out.
  EXPECT_FALSE(UPnPGetRootDeviceLocaion(gateway.Ssdp()).has_value());
}

}  // namespace
}  // namespace lintaro
