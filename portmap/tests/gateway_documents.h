/*
 * Builds the XML documents a fake router serves: a gateway device description, a media server
 * description that is not a gateway, a WANIPConnection service description assembled from action
 * and argument fragments, and SOAP replies and faults for control calls. Tests register these
 * strings with FakeGateway as reply bodies. They vary the parameters or edit the returned text to
 * send discovery or a call down a particular path.
 */
#pragma once
// Documents of a typical home router (IGD version 1) for the fake gateway.

#include <string>

namespace lintaro::testing {

// The WANIPConnection:1 service sits two levels down, inside a WANDevice and a
// WANConnectionDevice, after a Layer3Forwarding service at the root. A parser must therefore
// search nested device lists and pass over the first service. controlUrl and scpdUrl go in
// verbatim, so a test can pass an absolute URL. padding only lengthens modelDescription, for
// example by 40000 bytes, to outgrow a receive buffer.
inline std::string DeviceDescription(const std::string& controlUrl = "/ctl/IPConn",
                                     const std::string& scpdUrl = "/WANIPCn.xml",
                                     const std::string& padding = "") {
  return R"(<?xml version="1.0"?>
<root xmlns="urn:schemas-upnp-org:device-1-0">
<specVersion><major>1</major><minor>0</minor></specVersion>
<device>
<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>
<friendlyName>Test router</friendlyName>
<modelDescription>)" +
         padding + R"(</modelDescription>
<serviceList><service>
<serviceType>urn:schemas-upnp-org:service:Layer3Forwarding:1</serviceType>
<serviceId>urn:upnp-org:serviceId:L3Forwarding1</serviceId>
<controlURL>/ctl/L3F</controlURL><eventSubURL>/evt/L3F</eventSubURL><SCPDURL>/L3F.xml</SCPDURL>
</service></serviceList>
<deviceList><device>
<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>
<deviceList><device>
<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>
<serviceList><service>
<serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>
<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId>
<controlURL>)" +
         controlUrl + R"(</controlURL>
<eventSubURL>/evt/IPConn</eventSubURL>
<SCPDURL>)" +
         scpdUrl +
         R"(</SCPDURL>
</service></serviceList>
</device></deviceList>
</device></deviceList>
</device>
</root>
)";
}

// A device that is not a gateway, such as a media server.
inline std::string MediaServerDescription() {
  // It has a serviceList but no WANIPConnection service, so discovery that reads it finds no
  // connection service.
  return R"(<?xml version="1.0"?>
<root xmlns="urn:schemas-upnp-org:device-1-0">
<device>
<deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>
<serviceList><service>
<serviceType>urn:schemas-upnp-org:service:ContentDirectory:1</serviceType>
<controlURL>/ctl/ContentDir</controlURL><SCPDURL>/ContentDir.xml</SCPDURL>
</service></serviceList>
</device>
</root>
)";
}

inline std::string ScpdAction(const std::string& name, const std::string& arguments) {
  return "<action><name>" + name + "</name><argumentList>" + arguments +
         "</argumentList></action>\n";
}

inline std::string ScpdArgument(const std::string& name, const std::string& direction,
                                const std::string& variable) {
  return "<argument><name>" + name + "</name><direction>" + direction +
         "</direction><relatedStateVariable>" + variable + "</relatedStateVariable></argument>";
}

// The three in-arguments that name a mapping are shared by AddPortMapping and DeletePortMapping,
// so both actions declare the same key. GetExternalIPAddress holds the only "out" argument in the
// document. Passing false leaves DeletePortMapping out of the action list while the device
// description still points here.
inline std::string ServiceDescription(bool withDeletePortMapping = true) {
  const std::string mappingKey = ScpdArgument("NewRemoteHost", "in", "RemoteHost") +
                                 ScpdArgument("NewExternalPort", "in", "ExternalPort") +
                                 ScpdArgument("NewProtocol", "in", "PortMappingProtocol");
  std::string actions =
      ScpdAction("GetExternalIPAddress",
                 ScpdArgument("NewExternalIPAddress", "out", "ExternalIPAddress")) +
      ScpdAction("AddPortMapping",
                 mappingKey + ScpdArgument("NewInternalPort", "in", "InternalPort") +
                     ScpdArgument("NewInternalClient", "in", "InternalClient") +
                     ScpdArgument("NewEnabled", "in", "PortMappingEnabled") +
                     ScpdArgument("NewPortMappingDescription", "in", "PortMappingDescription") +
                     ScpdArgument("NewLeaseDuration", "in", "PortMappingLeaseDuration"));
  if (withDeletePortMapping) actions += ScpdAction("DeletePortMapping", mappingKey);
  return "<?xml version=\"1.0\"?>\n<scpd xmlns=\"urn:schemas-upnp-org:service-1-0\">\n"
         "<specVersion><major>1</major><minor>0</minor></specVersion>\n<actionList>\n" +
         actions +
         "</actionList>\n<serviceStateTable><stateVariable sendEvents=\"no\">"
         "<name>ExternalIPAddress</name><dataType>string</dataType></stateVariable>"
         "</serviceStateTable>\n</scpd>\n";
}

inline std::string SoapResponse(const std::string& action, const std::string& arguments) {
  return "<?xml version=\"1.0\"?>\r\n<s:Envelope "
         "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:" +
         action + "Response xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">" +
         arguments + "</u:" + action + "Response></s:Body></s:Envelope>\r\n";
}

// code and description fill errorCode and errorDescription of a UPnPError inside the fault detail.
// Tests pair this body with HTTP status 500.
inline std::string SoapFault(const std::string& code, const std::string& description) {
  return "<?xml version=\"1.0\"?>\r\n<s:Envelope "
         "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><s:Fault>"
         "<faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
         "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
         code + "</errorCode><errorDescription>" + description +
         "</errorDescription></UPnPError></detail></s:Fault></s:Body></s:Envelope>\r\n";
}

}  // namespace lintaro::testing
