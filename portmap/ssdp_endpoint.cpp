/*
 * Turns the LINTARO_SSDP text into an SsdpSetting. A missing or empty value gives the default
 * endpoint, "off" gives no endpoint and no error, and anything else must be dotted IPv4 address
 * text, a colon and a port.
 */
#include "portmap/ssdp_endpoint.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdlib>

namespace lintaro {

SsdpSetting ParseSsdpSetting(std::optional<std::string_view> value) {
  SsdpSetting setting;
  if (!value || value->empty()) {
    setting.endpoint = SsdpEndpoint{};
    return setting;
  }
  if (*value == "off") return setting;

  const size_t colon = value->rfind(':');
  const std::string address(value->substr(0, colon == std::string_view::npos ? 0 : colon));
  in_addr parsed{};
  unsigned port = 0;
  if (colon != std::string_view::npos) {
    const std::string_view portText = value->substr(colon + 1);
    const auto [end, ec] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The whole port text must be digits. "1900x" or an empty port leaves 0, which fails the range
    // check below.
    if (ec != std::errc() || end != portText.data() + portText.size()) port = 0;
  }
  if (colon == std::string_view::npos || inet_pton(AF_INET, address.c_str(), &parsed) != 1 ||
      port < 1 || port > 65535) {
    setting.error = "LINTARO_SSDP must be host:port (dotted IPv4) or off; router search is off";
    return setting;
  }
  setting.endpoint = SsdpEndpoint{address, static_cast<uint16_t>(port)};
  return setting;
}

SsdpSetting SsdpEndpointFromEnvironment() {
  const char* value = std::getenv("LINTARO_SSDP");
  return ParseSsdpSetting(value ? std::optional<std::string_view>(value) : std::nullopt);
}

}  // namespace lintaro
