// The small pieces of the gateway transport: readiness waits, header lookup, URL split.
#include "portmap/gateway_transport.h"

#include <poll.h>

#include "portmap/ascii_text.h"

namespace lintaro {

bool WaitGatewaySocket(int fd, char kind) {
  short events = 0;
  short readyWhen = 0;
  // AsciiLower makes the kind case-insensitive, so 'R' behaves like 'r'.
  switch (AsciiLower(kind)) {
    case 'r':
      events = POLLIN;
      // A closed or failed connection counts as readable, as with select.
      readyWhen = POLLIN | POLLHUP | POLLERR;
      break;
    case 'w':
      events = POLLOUT;
      readyWhen = POLLOUT | POLLHUP | POLLERR;
      break;
    case 'e':
      events = POLLPRI;
      // For exceptional data, a hangup or an error does not count as ready.
      readyWhen = POLLPRI;
      break;
    default:
      return false;
  }
  pollfd entry{fd, events, 0};
  // There is one poll of at most kGatewayWaitMs. A timeout or a poll error gives false.
  if (poll(&entry, 1, kGatewayWaitMs) <= 0) return false;
  return (entry.revents & readyWhen) != 0;
}

std::optional<std::string> GetHeaderValue(std::string_view text, std::string_view name) {
  text = UpToFirstNul(text);
  const auto isLineBreak = [](char c) { return c == '\r' || c == '\n'; };
  size_t pos = 0;
  // The match is tried only at line starts. The size test keeps the colon index inside the text.
  // For "ST: upnp:rootdevice" with name "ST", text[2] is ':', one space is skipped and the value
  // is "upnp:rootdevice".
  while (pos < text.size()) {
    if (text.size() - pos > name.size() && text[pos + name.size()] == ':' &&
        EqualsIgnoringCase(text.substr(pos, name.size()), name)) {
      size_t valueStart = pos + name.size() + 1;
      while (valueStart < text.size() && (text[valueStart] == ' ' || text[valueStart] == '\t')) {
        ++valueStart;
      }
      size_t valueEnd = valueStart;
      while (valueEnd < text.size() && !isLineBreak(text[valueEnd])) ++valueEnd;
      return std::string(text.substr(valueStart, valueEnd - valueStart));
    }
    while (pos < text.size() && !isLineBreak(text[pos])) ++pos;
    while (pos < text.size() && isLineBreak(text[pos])) ++pos;
  }
  return std::nullopt;
}

std::optional<HttpUrlParts> ParseHTTPURL(std::string_view url) {
  url = UpToFirstNul(url);
  // The scheme before the first colon is not checked: the router chose it.
  size_t pos = url.find(':');
  if (pos == std::string_view::npos) return std::nullopt;
  while (pos < url.size() && (url[pos] == ':' || url[pos] == '/')) ++pos;
  size_t hostEnd = url.find_first_of("/:", pos);
  if (hostEnd == std::string_view::npos) hostEnd = url.size();

  HttpUrlParts parts;
  parts.host = std::string(url.substr(pos, hostEnd - pos));
  pos = hostEnd;
  if (pos < url.size() && url[pos] == ':') {
    // The digits after the colon give the port, 5000 in the example above. The path then starts at
    // the next '/'.
    parts.port = static_cast<uint16_t>(ReadLeadingDecimal(url.substr(pos + 1)) & 0xFFFF);
    pos = url.find('/', pos + 1);
    if (pos == std::string_view::npos) pos = url.size();
  }
  // A URL with no '/' after the host yields none.
  if (pos >= url.size()) return std::nullopt;
  parts.path = std::string(url.substr(pos));
  return parts;
}

}  // namespace lintaro
