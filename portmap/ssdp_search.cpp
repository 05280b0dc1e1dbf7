// The SSDP search for a root device: one datagram out, answers read for a bounded time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>

#include "platform/unique_fd.h"
#include "portmap/ascii_text.h"
#include "portmap/gateway_transport.h"

namespace lintaro {

std::optional<std::string> UPnPGetRootDeviceLocaion(const SsdpEndpoint& endpoint) {
  UniqueFd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) return std::nullopt;
  const int one = 1;
  setsockopt(fd.Get(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one);

  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(endpoint.port);
  if (inet_pton(AF_INET, endpoint.address.c_str(), &to.sin_addr) != 1) return std::nullopt;
  if (sendto(fd.Get(), kSsdpSearchDatagram.data(), kSsdpSearchDatagram.size(), 0,
             reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
    return std::nullopt;
  }

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::milliseconds(kGatewayExchangeMs)) {
    if (!WaitGatewaySocket(fd.Get(), 'r')) continue;
    char answer[8200] = {};
    const ssize_t received = recv(fd.Get(), answer, 8192, 0);
    if (received <= 0) continue;
    const std::string_view text(answer, static_cast<size_t>(received));
    // Every root device answers, gateway or not; the caller looks for the gateway service.
    const auto searchTarget = GetHeaderValue(text, "ST");
    if (!searchTarget || !EqualsIgnoringCase(*searchTarget, "upnp:rootdevice")) continue;
    if (auto location = GetHeaderValue(text, "LOCATION")) return location;
  }
  return std::nullopt;
}

}  // namespace lintaro
