// Test helper run inside the test's own network namespaces: does one port-mapping step the
// way the programs do (router search target from LINTARO_SSDP) and prints the outcome.
//   local-address      prints LocalAddressText()
//   map PORT           maps PORT, prints the external address
//   unmap PORT         deletes the mapping of PORT
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/local_address.h"
#include "portmap/gateway_port_mapping.h"
#include "portmap/upnp_igd.h"

int main(int argc, char** argv) {
  using namespace lintaro;
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "local-address" && argc == 2) {
    std::printf("%s\n", LocalAddressText().c_str());
    return 0;
  }
  if ((command != "map" && command != "unmap") || argc != 3) {
    std::fprintf(stderr, "usage: %s local-address | map PORT | unmap PORT\n", argv[0]);
    return 2;
  }
  const auto port = static_cast<uint16_t>(std::atoi(argv[2]));
  const SsdpSetting ssdp = SsdpEndpointFromEnvironment();
  if (!ssdp.endpoint) {
    std::fprintf(stderr, "router search is off %s\n", ssdp.error.c_str());
    return 2;
  }
  if (command == "map") {
    GatewayPortMapping mapping(*ssdp.endpoint);
    const auto external = mapping.Map(port);
    if (!external) {
      std::fprintf(stderr, "map failed: %s\n", mapping.LastError().c_str());
      return 1;
    }
    std::printf("%s\n", external->c_str());
    return 0;
  }
  UPnPIGD gateway(*ssdp.endpoint);
  if (!gateway.DeletePortMapping(port)) {
    std::fprintf(stderr, "unmap failed: %s\n", gateway.LastError().c_str());
    return 1;
  }
  return 0;
}
