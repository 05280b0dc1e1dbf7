#pragma once
// Where the router search is sent. The real UPnP multicast group is the default; the programs
// let LINTARO_SSDP point it elsewhere (a responder on loopback in tests) or switch it off.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lintaro {

struct SsdpEndpoint {
  std::string address = "239.255.255.250";  // dotted IPv4
  uint16_t port = 1900;
};

struct SsdpSetting {
  std::optional<SsdpEndpoint> endpoint;  // none: no search at all
  std::string error;                     // why a malformed value switched the search off
};

// Reads "host:port" (dotted IPv4, port 1 to 65535) or "off"; an empty or missing value gives
// the default endpoint. A malformed value switches the search off rather than guessing a target.
SsdpSetting ParseSsdpSetting(std::optional<std::string_view> value);

// ParseSsdpSetting of the LINTARO_SSDP environment variable.
SsdpSetting SsdpEndpointFromEnvironment();

}  // namespace lintaro
