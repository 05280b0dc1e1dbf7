/*
 * Finds the router's WANIPConnection:1 service and drives its port-mapping actions over HTTP.
 * Construction fetches the root device location, the device description and then the service
 * description, and keeps both parsed trees and the control URL; ready_ records whether every step
 * succeeded. Each control call checks ready_, confirms that the service description lists the
 * action, and sends it through CallSoap as a SOAP POST to the control URL. Failures return false
 * and leave a message in lastError_, capped by SetLastError, and each reply refreshes the recorded
 * local address.
 */
#include "portmap/upnp_igd.h"

#include <arpa/inet.h>

#include "portmap/gateway_transport.h"
#include "portmap/soap_envelope.h"

namespace lintaro {
namespace {

// Null when either the element or its text is missing, so one check covers both a failed search
// and an empty element.
const std::string* TextOf(const XMLElement* element) {
  return element && element->Text() ? &*element->Text() : nullptr;
}

}  // namespace

UPnPIGD::UPnPIGD(const SsdpEndpoint& ssdp) {
  ready_ = DiscoverGateway(ssdp);
}

void UPnPIGD::SetLastError(std::string text) {
  // Keeps at most the first 255 bytes, which is the error field's size less its terminator.
  if (text.size() > kMaxLastErrorBytes) text.resize(kMaxLastErrorBytes);
  lastError_ = std::move(text);
}

bool UPnPIGD::DiscoverGateway(const SsdpEndpoint& ssdp) {
  const auto location = UPnPGetRootDeviceLocaion(ssdp);
  if (!location) {
    SetLastError("UPnPGetRootDeviceLocaion() failed.");
    return false;
  }
  auto url = ParseHTTPURL(*location);
  if (!url) {
    SetLastError("ParseHTTPURL() failed.");
    return false;
  }
  host_ = std::move(url->host);
  port_ = url->port;

  GatewayReply reply = HTMLRequest(host_, url->path, port_, "GET", {}, {});
  // Recorded before the status check, so even a failed request updates the local address.
  if (!reply.localAddress.empty()) connectionLocalAddress_ = reply.localAddress;
  if (!reply.body || reply.status != 200) {
    SetLastError("HTMLRequest(GET '" + url->path + "') failed with " +
                 std::to_string(reply.status));
    return false;
  }
  // The parse result is not checked; whatever part of the description was read is still searched.
  description_.ParseDocument(*reply.body);

  // Only the first connection service of version 1 is looked for; a router that offers only
  // another kind is reported as not having it.
  const XMLElement* serviceType = description_.FindElement("serviceType", kServiceType);
  if (!serviceType) {
    SetLastError("ServiceType (" + std::string(kServiceType) + ") not found.");
    return false;
  }
  // The serviceType's parent is the service entry holding both URLs. It is null only when
  // serviceType is the document element, and TextOf then reports the SCPDURL as missing.
  const XMLElement* service = serviceType->Parent();
  const std::string* scpdUrl = TextOf(service ? service->FindChild("SCPDURL") : nullptr);
  if (!scpdUrl) {
    SetLastError("SCPDURL not found.");
    return false;
  }
  // service is non-null here, because a null service already stopped at the SCPDURL check.
  const std::string* controlUrl = TextOf(service->FindChild("controlURL"));
  if (!controlUrl) {
    SetLastError("controlURL not found.");
    return false;
  }
  // Both URLs are used as request targets exactly as given, on the location's host and port.
  scpdUrl_ = *scpdUrl;
  controlUrl_ = *controlUrl;

  reply = HTMLRequest(host_, scpdUrl_, port_, "GET", {}, {});
  if (!reply.localAddress.empty()) connectionLocalAddress_ = reply.localAddress;
  if (!reply.body || reply.status != 200) {
    SetLastError("HTMLRequest(Get 'SCPDURL') failed with " + std::to_string(reply.status) + ".");
    return false;
  }
  // FindAction later looks up actions in this tree.
  serviceDescription_.ParseDocument(*reply.body);
  return true;
}

const XMLElement* UPnPIGD::FindAction(std::string_view action) {
  // Matches a name element whose direct parent is named Action, case ignored, and whose text
  // equals the action, e.g. <action><name>AddPortMapping</name>. Its parent is the action element.
  const XMLElement* name = serviceDescription_.FindElementWithParent("name", "Action", action);
  if (!name || !name->Parent()) {
    SetLastError(std::string(action) + " method not found.");
    return nullptr;
  }
  return name->Parent();
}

std::optional<std::string> UPnPIGD::CallSoap(std::string_view action,
                                             std::initializer_list<SoapArgument> arguments) {
  const TextBuffer headers = BuildSoapHeaders(kServiceType, action);
  SimpleSoapMethodEnvelope envelope(action, kServiceType);
  for (const SoapArgument& argument : arguments)
    envelope.AddArgument(argument.name, argument.value);
  const TextBuffer body = envelope.Finish();

  GatewayReply reply = HTMLRequest(host_, controlUrl_, port_, "POST", headers.View(), body.View());
  if (!reply.localAddress.empty()) connectionLocalAddress_ = reply.localAddress;
  if (reply.body && reply.status == 200) return std::move(reply.body);

  // Cleared so that the check below can tell whether the fault body supplied a message.
  lastError_.clear();
  if (reply.body) {
    XMLElement fault;
    fault.ParseDocument(*reply.body);
    // Both are searched anywhere in the reply, so a fault's code and description are found at any
    // depth; a message is built only if both are present.
    const std::string* code = TextOf(fault.FindElement("errorCode"));
    const std::string* description = TextOf(fault.FindElement("errorDescription"));
    if (code && description) SetLastError("Error " + *code + ", " + *description);
  }
  if (lastError_.empty()) {
    SetLastError("HTMLRequest(POST '" + std::string(action) + "') failed with " +
                 std::to_string(reply.status));
  }
  return std::nullopt;
}

bool UPnPIGD::GetExternalIPAddress(std::array<uint8_t, 4>& address) {
  // Zeroed first, so every false return leaves 0.0.0.0.
  address = {0, 0, 0, 0};
  if (!ready_) return false;
  const XMLElement* action = FindAction("GetExternalIPAddress");
  if (!action) return false;
  // The output argument's name comes from the router's own service description.
  const XMLElement* direction = action->FindElementWithParent("direction", "argument", "out");
  // The first argument in this action whose direction is out, searched depth-first; its name child
  // names the reply element to read.
  const XMLElement* argument = direction ? direction->Parent() : nullptr;
  const std::string* outputName = TextOf(argument ? argument->FindChild("name") : nullptr);
  if (!outputName) {
    SetLastError("Output argument of GetExternalIPAddress() not found.");
    return false;
  }

  const auto reply = CallSoap("GetExternalIPAddress", {});
  if (!reply) return false;
  XMLElement tree;
  tree.ParseDocument(*reply);
  // The first element with that name in document order, case ignored.
  const std::string* value = TextOf(tree.FindElement(*outputName));
  if (!value) {
    SetLastError("Output value '" + *outputName + "' not found.");
    return false;
  }
  // inet_addr's answer for 255.255.255.255 is the same as its error, so that address is refused
  // along with texts that are not addresses.
  const in_addr_t parsed = inet_addr(value->c_str());
  if (parsed == INADDR_NONE) {
    SetLastError("Invalid address returned by 'GetExternalIPAddress()'.");
    return false;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(&parsed);
  address = {bytes[0], bytes[1], bytes[2], bytes[3]};
  return true;
}

bool UPnPIGD::AddPortMapping(uint16_t externalPort, uint16_t internalPort,
                             const std::string& client) {
  // FindAction only confirms that the service description lists the action; the element it returns
  // is not used.
  if (!ready_ || !FindAction("AddPortMapping")) return false;
  // The envelope receives the arguments in this order, one AddArgument call per entry.
  return CallSoap("AddPortMapping", {{"NewRemoteHost", ""},
                                     {"NewExternalPort", std::to_string(externalPort)},
                                     {"NewProtocol", "TCP"},
                                     {"NewInternalPort", std::to_string(internalPort)},
                                     {"NewInternalClient", client},
                                     {"NewEnabled", "1"},
                                     {"NewPortMappingDescription", "Lintaro"},
                                     {"NewLeaseDuration", "0"}})
      .has_value();
}

bool UPnPIGD::DeletePortMapping(uint16_t externalPort) {
  if (!ready_ || !FindAction("DeletePortMapping")) return false;
  // Remote host, external port and protocol match the values AddPortMapping sends, so this removes
  // the mapping it made for the same port.
  return CallSoap("DeletePortMapping", {{"NewRemoteHost", ""},
                                        {"NewExternalPort", std::to_string(externalPort)},
                                        {"NewProtocol", "TCP"}})
      .has_value();
}

}  // namespace lintaro
