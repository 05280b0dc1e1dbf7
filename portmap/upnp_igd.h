#pragma once
// Client of the home router's WANIPConnection:1 service (UPnP Internet Gateway Device).
// Constructing one runs the whole discovery; the three control calls then talk SOAP. Every
// failure leaves a short English text in LastError(), which nobody shows to the user.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "portmap/ssdp_endpoint.h"
#include "portmap/xml_element.h"

namespace lintaro {

class UPnPIGD {
 public:
  static constexpr std::string_view kServiceType = "urn:schemas-upnp-org:service:WANIPConnection:1";
  // The error field holds 256 bytes with its terminator.
  static constexpr size_t kMaxLastErrorBytes = 255;

  explicit UPnPIGD(const SsdpEndpoint& ssdp = SsdpEndpoint{});
  virtual ~UPnPIGD() = default;
  UPnPIGD(const UPnPIGD&) = delete;
  UPnPIGD& operator=(const UPnPIGD&) = delete;

  bool Ready() const { return ready_; }
  const std::string& LastError() const { return lastError_; }

  // The four bytes of the external address, first number first; all 0 on failure.
  bool GetExternalIPAddress(std::array<uint8_t, 4>& address);
  bool AddPortMapping(uint16_t externalPort, uint16_t internalPort, const std::string& client);
  bool DeletePortMapping(uint16_t externalPort);

  // This computer's address on the last connection made to the gateway: the address the
  // gateway sees us by, and so the one a mapping must forward to. Empty before any connection.
  const std::string& ConnectionLocalAddress() const { return connectionLocalAddress_; }

 private:
  bool DiscoverGateway(const SsdpEndpoint& ssdp);
  // The service description's action element named `action`, or null with the error set.
  const XMLElement* FindAction(std::string_view action);
  struct SoapArgument {
    std::string_view name;
    std::string value;
  };
  // Sends the call; gives the reply body on status 200, none with the error set otherwise.
  std::optional<std::string> CallSoap(std::string_view action,
                                      std::initializer_list<SoapArgument> arguments);
  void SetLastError(std::string text);

  bool ready_ = false;
  std::string host_;
  uint16_t port_ = 80;
  XMLElement description_;
  XMLElement serviceDescription_;
  std::string lastError_;
  std::string scpdUrl_;
  std::string controlUrl_;
  std::string connectionLocalAddress_;
};

}  // namespace lintaro
