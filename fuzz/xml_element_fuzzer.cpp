// The router's XML documents (device and service descriptions, SOAP replies) come from any
// device on the local network: parse them and run the searches the gateway code makes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "portmap/xml_element.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  lintaro::XMLElement root;
  (void)root.ParseDocument(text);
  (void)root.FindElement("serviceType", "urn:schemas-upnp-org:service:WANIPConnection:1");
  (void)root.FindElement("controlURL");
  (void)root.FindElementWithParent("name", "action", "AddPortMapping");
  if (const lintaro::XMLElement* found = root.FindElement("NewExternalIPAddress")) {
    (void)found->Text();
    for (const lintaro::XMLElement* at = found; at != nullptr; at = at->Parent()) {
      (void)at->ChildCount();
    }
  }
  root.Clear();
  return 0;
}
