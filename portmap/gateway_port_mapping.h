#pragma once
// The server's port mapping done by the home router over UPnP. Each call makes a fresh
// gateway client with a fresh discovery, as the router may have changed since the last one.

#include <optional>
#include <string>

#include "portmap/ssdp_endpoint.h"
#include "server/port_mapping.h"

namespace lintaro {

class GatewayPortMapping : public PortMapping {
 public:
  explicit GatewayPortMapping(SsdpEndpoint ssdp = SsdpEndpoint{}) : ssdp_(std::move(ssdp)) {}

  std::optional<std::string> Map(uint16_t port) override;
  void Unmap(uint16_t port) override;

  // The gateway's last error text of the last call, for diagnostics only.
  const std::string& LastError() const { return lastError_; }

 private:
  SsdpEndpoint ssdp_;
  std::string lastError_;
};

// One discovery: true when a gateway with the connection service answered.
bool GatewayAnswers(const SsdpEndpoint& ssdp);

}  // namespace lintaro
