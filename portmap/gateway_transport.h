#pragma once
// How the gateway code talks to the home router: the SSDP search for its device description,
// the split of that description's URL, and one HTTP/1.1 exchange per fresh TCP connection.
// Every wait is bounded, so an absent or silent router costs a few seconds at most.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "portmap/ssdp_endpoint.h"

namespace lintaro {

// Each single wait on a gateway socket lasts at most this long.
inline constexpr int kGatewayWaitMs = 3000;
// The search listens this long; a request may take this long after its connection is made.
inline constexpr int kGatewayExchangeMs = 3000;
// A router's replies are a few kilobytes; a larger one is not held (outside input must not
// exhaust memory) and counts as incomplete.
inline constexpr size_t kMaxGatewayReplyBytes = 1024 * 1024;

// The exact search datagram; it names the standard group even when sent elsewhere.
inline constexpr std::string_view kSsdpSearchDatagram =
    "M-SEARCH * HTTP/1.1\r\nHost:239.255.255.250:1900\r\nST:upnp:rootdevice\r\n"
    "Man:\"ssdp:discover\"\r\nMX:3\r\n\r\n";

// True when `fd` becomes ready for `kind` ('r'/'R' readable, 'w'/'W' writable, 'e'/'E'
// exceptional) within kGatewayWaitMs; any other kind is never ready.
bool WaitGatewaySocket(int fd, char kind);

// The value of the first line of `text` named `name` (case-insensitive, colon right after the
// name), spaces and tabs after the colon skipped. Body lines are looked at too.
std::optional<std::string> GetHeaderValue(std::string_view text, std::string_view name);

// The LOCATION of the first root device that answers the search within kGatewayExchangeMs.
std::optional<std::string> UPnPGetRootDeviceLocaion(const SsdpEndpoint& endpoint);

struct HttpUrlParts {
  std::string host;
  uint16_t port = 80;
  std::string path;  // begins with "/"
};

// Splits "scheme://host[:port]/path"; a URL without ":" or without a path gives none.
std::optional<HttpUrlParts> ParseHTTPURL(std::string_view url);

struct GatewayReply {
  std::optional<std::string> body;  // none when no complete reply came
  int status = 0;                   // 0 when no complete reply came
  // This computer's end of the connection, dotted; empty when no connection was made. It is
  // the address the router sees us by, which is what a mapping must forward to.
  std::string localAddress;
};

// The request text: request line, Accept, User-Agent, the extra lines, Host (with ":port"
// unless the port is 80), Connection, Content-Length (only with a body), Cache-Control, Pragma,
// the empty line, then the body.
std::string BuildGatewayRequestText(const std::string& host, const std::string& path, uint16_t port,
                                    std::string_view method, std::string_view extraLines,
                                    std::string_view body);

// One request on a fresh connection to host:port. `extraLines` are complete header lines each
// ending in CR LF (empty for none); an empty `body` sends no body and no Content-Length.
GatewayReply HTMLRequest(const std::string& host, const std::string& path, uint16_t port,
                         std::string_view method, std::string_view extraLines,
                         std::string_view body);

}  // namespace lintaro
