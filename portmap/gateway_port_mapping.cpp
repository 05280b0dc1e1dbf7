#include "portmap/gateway_port_mapping.h"

#include <array>

#include "platform/local_address.h"
#include "portmap/upnp_igd.h"

namespace lintaro {

std::optional<std::string> GatewayPortMapping::Map(uint16_t port) {
  UPnPIGD gateway(ssdp_);
  std::array<uint8_t, 4> external{};
  std::optional<std::string> result;
  if (gateway.GetExternalIPAddress(external)) {
    // The first address of this computer may sit on a container bridge, a VPN or another card
    // that the router cannot reach; the end of our own connection to the router is the address
    // it can forward to.
    std::string client = gateway.ConnectionLocalAddress();
    if (client.empty()) client = LocalAddressText();
    if (gateway.AddPortMapping(port, port, client)) {
      result = std::to_string(external[0]) + "." + std::to_string(external[1]) + "." +
               std::to_string(external[2]) + "." + std::to_string(external[3]);
    }
  }
  lastError_ = gateway.LastError();
  return result;
}

void GatewayPortMapping::Unmap(uint16_t port) {
  UPnPIGD gateway(ssdp_);
  gateway.DeletePortMapping(port);
  lastError_ = gateway.LastError();
}

bool GatewayAnswers(const SsdpEndpoint& ssdp) {
  return UPnPIGD(ssdp).Ready();
}

}  // namespace lintaro
