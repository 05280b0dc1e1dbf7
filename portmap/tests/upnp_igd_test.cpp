/*
 * Drives UPnPIGD and GatewayPortMapping against FakeGateway on loopback. The fake answers the
 * search with a root device location and serves the device and service descriptions. Tests then
 * set the control URL's reply before each call. They compare the exact requests the fake recorded,
 * the results, and the LastError texts for successful calls, SOAP faults, rejected replies and
 * each way discovery can fail.
 */
#include "portmap/upnp_igd.h"

#include <gtest/gtest.h>

#include <chrono>

#include "fake_gateway.h"
#include "gateway_documents.h"
#include "portmap/gateway_port_mapping.h"
#include "portmap/gateway_transport.h"

namespace lintaro {
namespace {

using testing::DeviceDescription;
using testing::FakeGateway;
using testing::ReceivedRequest;
using testing::ServiceDescription;
using testing::SoapFault;
using testing::SoapResponse;
using testing::SsdpAnswer;

constexpr const char* kServiceType = "urn:schemas-upnp-org:service:WANIPConnection:1";

// A fake router that answers the search and serves a working description, service
// description and control URL; tests change what they need.
class GatewayTest : public ::testing::Test {
 protected:
  // The control URL /ctl/IPConn is left unset here, so each test sets its reply before calling.
  void SetUp() override {
    fake_.SetSsdpAnswers({SsdpAnswer(fake_.BaseUrl() + "/rootDesc.xml")});
    fake_.SetXmlReply("/rootDesc.xml", DeviceDescription());
    fake_.SetXmlReply("/WANIPCn.xml", ServiceDescription());
  }

  // The fake answers a target with its latest reply, so tests call this before each control call
  // to choose what that call reads.
  void AnswerControl(const std::string& body, int status = 200) {
    fake_.SetXmlReply("/ctl/IPConn", body, status);
  }
  void AnswerExternalAddress(const std::string& text) {
    AnswerControl(SoapResponse("GetExternalIPAddress",
                               "<NewExternalIPAddress>" + text + "</NewExternalIPAddress>"));
  }

  std::vector<ReceivedRequest> Posts() {
    std::vector<ReceivedRequest> posts;
    for (auto& request : fake_.RequestsReceived()) {
      if (request.method == "POST") posts.push_back(request);
    }
    return posts;
  }

  // Searching for "\r\n" + name + ":" skips the request line and requires the name at a line
  // start. The whole line comes back without its CRLF, or "" when absent. The last line has no
  // CRLF in the recorded head, so find gives npos and substr runs to the end.
  static std::string HeaderLine(const ReceivedRequest& request, const std::string& name) {
    const size_t at = request.head.find("\r\n" + name + ":");
    if (at == std::string::npos) return "";
    return request.head.substr(at + 2, request.head.find("\r\n", at + 2) - at - 2);
  }

  // Rebuilds the envelope layout checked in the SimpleSoapMethodEnvelope test, so each POST body
  // can be compared whole.
  std::string Envelope(const std::string& action,
                       const std::vector<std::pair<std::string, std::string>>& arguments) {
    std::string text =
        "<?xml version=\"1.0\"?>\r\n<SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\r\n"
        "<SOAP-ENV:Body>\r\n<m:" +
        action + " xmlns:m=\"" + kServiceType + "\">\r\n";
    for (const auto& [name, value] : arguments) {
      text += "<" + name + ">" + value + "</" + name + ">\r\n";
    }
    return text + "</m:" + action + ">\r\n</SOAP-ENV:Body>\r\n</SOAP-ENV:Envelope>\r\n";
  }

  FakeGateway fake_;
};

TEST_F(GatewayTest, DiscoveryAndTheThreeCalls) {
  UPnPIGD gateway(fake_.Ssdp());
  ASSERT_TRUE(gateway.Ready()) << gateway.LastError();
  EXPECT_EQ(gateway.LastError(), "");

  AnswerExternalAddress("203.0.113.7");
  std::array<uint8_t, 4> address{};
  ASSERT_TRUE(gateway.GetExternalIPAddress(address)) << gateway.LastError();
  EXPECT_EQ(address, (std::array<uint8_t, 4>{203, 0, 113, 7}));
  AnswerControl(SoapResponse("AddPortMapping", ""));
  EXPECT_TRUE(gateway.AddPortMapping(8080, 8080, "192.168.1.20"));
  AnswerControl(SoapResponse("DeletePortMapping", ""));
  EXPECT_TRUE(gateway.DeletePortMapping(8080));

  // Construction alone makes the two GETs, for the device and the service description. Each of the
  // three calls then adds one POST to the control URL.
  const auto requests = fake_.RequestsReceived();
  ASSERT_EQ(requests.size(), 5u);
  const std::string port = std::to_string(fake_.HttpPort());
  // Host carries the port because the fake is not on 80. The recorded head stops before the blank
  // line.
  EXPECT_EQ(requests[0].head,
            "GET /rootDesc.xml HTTP/1.1\r\nAccept: text/xml, application/xml\r\n"
            "User-Agent: GetExtIP\r\nHost: 127.0.0.1:" +
                port + "\r\nConnection: Close\r\nCache-Control: no-cache\r\nPragma: no-cache");
  EXPECT_EQ(requests[1].target, "/WANIPCn.xml");

  const auto posts = Posts();
  ASSERT_EQ(posts.size(), 3u);
  struct Expected {
    const char* action;
    std::vector<std::pair<std::string, std::string>> arguments;
  };
  // The arguments are compared as full body text, so their order and the fixed values count: TCP,
  // enabled "1", description "Lintaro", lease "0".
  const Expected expected[] = {
      {"GetExternalIPAddress", {}},
      {"AddPortMapping",
       {{"NewRemoteHost", ""},
        {"NewExternalPort", "8080"},
        {"NewProtocol", "TCP"},
        {"NewInternalPort", "8080"},
        {"NewInternalClient", "192.168.1.20"},
        {"NewEnabled", "1"},
        {"NewPortMappingDescription", "Lintaro"},
        {"NewLeaseDuration", "0"}}},
      {"DeletePortMapping",
       {{"NewRemoteHost", ""}, {"NewExternalPort", "8080"}, {"NewProtocol", "TCP"}}},
  };
  for (size_t i = 0; i < posts.size(); ++i) {
    EXPECT_EQ(posts[i].target, "/ctl/IPConn");
    EXPECT_EQ(HeaderLine(posts[i], "SOAPAction"),
              std::string("SOAPAction: \"") + kServiceType + "#" + expected[i].action + "\"");
    EXPECT_EQ(HeaderLine(posts[i], "Content-Type"), "Content-Type: text/xml; charset=\"utf-8\"");
    EXPECT_EQ(posts[i].body, Envelope(expected[i].action, expected[i].arguments));
  }
}

TEST_F(GatewayTest, FaultTextsOfAFailedCall) {
  UPnPIGD gateway(fake_.Ssdp());
  ASSERT_TRUE(gateway.Ready()) << gateway.LastError();

  // A fault with a UPnPError detail gives "Error <code>, <description>".
  AnswerControl(SoapFault("718", "ConflictInMappingEntry"), 500);
  EXPECT_FALSE(gateway.AddPortMapping(8080, 8080, "192.168.1.20"));
  EXPECT_EQ(gateway.LastError(), "Error 718, ConflictInMappingEntry");

  // A fault without a UPnPError detail falls back to a message naming the action and the HTTP
  // status.
  AnswerControl("<s:Envelope><s:Body><s:Fault></s:Fault></s:Body></s:Envelope>", 500);
  EXPECT_FALSE(gateway.DeletePortMapping(8080));
  EXPECT_EQ(gateway.LastError(), "HTMLRequest(POST 'DeletePortMapping') failed with 500");

  // With no Content-Length, HTMLRequest reports status 0. A failed address call also zeroes the
  // array, overwriting the preset ones.
  fake_.SetRawReply("/ctl/IPConn", "HTTP/1.1 200 OK\r\n\r\n");  // no length: incomplete
  std::array<uint8_t, 4> address{1, 1, 1, 1};
  EXPECT_FALSE(gateway.GetExternalIPAddress(address));
  EXPECT_EQ(gateway.LastError(), "HTMLRequest(POST 'GetExternalIPAddress') failed with 0");
  EXPECT_EQ(address, (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

// Discovery still succeeds without DeletePortMapping. The call looks the action up in the service
// description and fails before any POST.
TEST_F(GatewayTest, ActionMissingFromTheServiceDescriptionSendsNothing) {
  fake_.SetXmlReply("/WANIPCn.xml", ServiceDescription(/*withDeletePortMapping=*/false));
  UPnPIGD gateway(fake_.Ssdp());
  ASSERT_TRUE(gateway.Ready()) << gateway.LastError();
  EXPECT_FALSE(gateway.DeletePortMapping(8080));
  EXPECT_EQ(gateway.LastError(), "DeletePortMapping method not found.");
  EXPECT_TRUE(Posts().empty());
}

TEST_F(GatewayTest, ExternalAddressReplies) {
  struct Case {
    std::string reply;
    bool ok;
    const char* error;
  };
  const Case cases[] = {
      {SoapResponse("GetExternalIPAddress",
                    "<NewExternalIPAddress>not an address</NewExternalIPAddress>"),
       false, "Invalid address returned by 'GetExternalIPAddress()'."},
      {SoapResponse("GetExternalIPAddress",
                    "<NewExternalIPAddress>255.255.255.255</NewExternalIPAddress>"),
       false, "Invalid address returned by 'GetExternalIPAddress()'."},
      {SoapResponse("GetExternalIPAddress", "<NewExternalIPAddress></NewExternalIPAddress>"), false,
       "Output value 'NewExternalIPAddress' not found."},
      {SoapResponse("GetExternalIPAddress", "<Other>1.2.3.4</Other>"), false,
       "Output value 'NewExternalIPAddress' not found."},
      {SoapResponse("GetExternalIPAddress",
                    "<NewExternalIPAddress>\n  198.51.100.9\n</NewExternalIPAddress>"),
       true, ""},
  };
  UPnPIGD gateway(fake_.Ssdp());
  ASSERT_TRUE(gateway.Ready()) << gateway.LastError();
  for (const Case& c : cases) {
    AnswerControl(c.reply);
    std::array<uint8_t, 4> address{};
    EXPECT_EQ(gateway.GetExternalIPAddress(address), c.ok) << c.reply;
    if (c.ok) {
      EXPECT_EQ(address, (std::array<uint8_t, 4>{198, 51, 100, 9}));
    } else {
      EXPECT_EQ(gateway.LastError(), c.error) << c.reply;
    }
  }
}

TEST_F(GatewayTest, OutputArgumentMissingFromTheServiceDescription) {
  std::string scpd = ServiceDescription();
  // 14 is the length of "<direction>out". The replacement turns the document's only out argument
  // into an in argument, so the address call finds no output and posts nothing.
  scpd.replace(scpd.find("<direction>out"), 14, "<direction>in");
  fake_.SetXmlReply("/WANIPCn.xml", scpd);
  UPnPIGD gateway(fake_.Ssdp());
  std::array<uint8_t, 4> address{};
  EXPECT_FALSE(gateway.GetExternalIPAddress(address));
  EXPECT_EQ(gateway.LastError(), "Output argument of GetExternalIPAddress() not found.");
  EXPECT_TRUE(Posts().empty());
}

// An absolute control URL is sent verbatim as the request target. The fake keys replies by the
// exact target, so the reply is registered under the full URL.
TEST_F(GatewayTest, AbsoluteControlUrlIsTheRequestTarget) {
  const std::string absolute = fake_.BaseUrl() + "/ctl/IPConn";
  fake_.SetXmlReply("/rootDesc.xml", DeviceDescription(absolute));
  fake_.SetXmlReply(absolute, SoapResponse("DeletePortMapping", ""));
  UPnPIGD gateway(fake_.Ssdp());
  ASSERT_TRUE(gateway.Ready()) << gateway.LastError();
  EXPECT_TRUE(gateway.DeletePortMapping(9000)) << gateway.LastError();
  const auto posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].target, absolute);
}

TEST_F(GatewayTest, DescriptionLargerThanTheFirstReceiveBuffer) {
  fake_.SetXmlReply("/rootDesc.xml",
                    DeviceDescription("/ctl/IPConn", "/WANIPCn.xml", std::string(40000, 'p')));
  UPnPIGD gateway(fake_.Ssdp());
  EXPECT_TRUE(gateway.Ready()) << gateway.LastError();
}

struct DiscoveryFailure {
  const char* label;
  std::vector<std::string> ssdpAnswers;  // "@" stands for the fake's base URL
  std::string description;               // raw reply for /rootDesc.xml; "" keeps the default
  std::string serviceDescription;        // raw reply for /WANIPCn.xml; "" keeps the default
  std::string error;
};

// The search resumes after the inserted text, so a replacement that contains `from` is not matched
// again.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// SetRawReply sends bytes as given, so this wraps a body in a 200 reply with its exact
// Content-Length.
std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST_F(GatewayTest, DiscoveryFailures) {
  const std::string description = DeviceDescription();
  // "@" alone is a location with no path. kMaxGatewayReplyBytes of padding plus the rest of the
  // document exceeds the limit. Replacing a tag name removes both its open and close tags. With
  // the media server answering first, discovery fails even though a gateway answers second. The
  // 400-byte path makes an error text that is kept to 255 characters plus its terminator.
  const DiscoveryFailure cases[] = {
      {"location without a path", {SsdpAnswer("@")}, "", "", "ParseHTTPURL() failed."},
      {"description missing",
       {SsdpAnswer("@/missing.xml")},
       "",
       "",
       "HTMLRequest(GET '/missing.xml') failed with 404"},
      {"description without Content-Length",
       {SsdpAnswer("@/rootDesc.xml")},
       "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + description,
       "",
       "HTMLRequest(GET '/rootDesc.xml') failed with 0"},
      {"description beyond the size a reply may have",
       {SsdpAnswer("@/rootDesc.xml")},
       Ok(DeviceDescription("/ctl/IPConn", "/WANIPCn.xml",
                            std::string(kMaxGatewayReplyBytes, 'p'))),
       "",
       "HTMLRequest(GET '/rootDesc.xml') failed with 0"},
      {"first device to answer is not a gateway",
       {SsdpAnswer("@/media.xml"), SsdpAnswer("@/rootDesc.xml")},
       "",
       "",
       "ServiceType (urn:schemas-upnp-org:service:WANIPConnection:1) not found."},
      {"only a newer connection service",
       {SsdpAnswer("@/rootDesc.xml")},
       Ok(Replace(description, "WANIPConnection:1", "WANIPConnection:2")),
       "",
       "ServiceType (urn:schemas-upnp-org:service:WANIPConnection:1) not found."},
      {"no SCPDURL",
       {SsdpAnswer("@/rootDesc.xml")},
       Ok(Replace(description, "SCPDURL", "X")),
       "",
       "SCPDURL not found."},
      {"no controlURL",
       {SsdpAnswer("@/rootDesc.xml")},
       Ok(Replace(description, "controlURL", "X")),
       "",
       "controlURL not found."},
      {"service description refused",
       {SsdpAnswer("@/rootDesc.xml")},
       "",
       "HTTP/1.1 403 Forbidden\r\nContent-Length: 2\r\n\r\nno",
       "HTMLRequest(Get 'SCPDURL') failed with 403."},
      {"error text cut to its 256-byte field",
       {SsdpAnswer("@/" + std::string(400, 'a'))},
       "",
       "",
       ("HTMLRequest(GET '/" + std::string(400, 'a') + "') failed with 404")
           .substr(0, 255)
           .c_str()},
  };
  for (const DiscoveryFailure& c : cases) {
    // Each case gets a fresh fake, so answers and replies from one case never reach the next.
    // /media.xml is registered every time but requested in one case only.
    FakeGateway fake;
    std::vector<std::string> answers;
    for (const auto& answer : c.ssdpAnswers)
      answers.push_back(Replace(answer, "@", fake.BaseUrl()));
    fake.SetSsdpAnswers(answers);
    fake.SetRawReply("/rootDesc.xml", c.description.empty() ? Ok(description) : c.description);
    fake.SetRawReply("/WANIPCn.xml", c.serviceDescription.empty() ? Ok(ServiceDescription())
                                                                  : c.serviceDescription);
    fake.SetXmlReply("/media.xml", testing::MediaServerDescription());
    UPnPIGD gateway(fake.Ssdp());
    EXPECT_FALSE(gateway.Ready()) << c.label;
    EXPECT_EQ(gateway.LastError(), c.error) << c.label;
    std::array<uint8_t, 4> address{};
    // After failed discovery a call returns false and leaves the discovery error in place.
    EXPECT_FALSE(gateway.GetExternalIPAddress(address)) << c.label;
    EXPECT_EQ(gateway.LastError(), c.error) << c.label << ": a call must not change it";
  }
}

TEST(GatewayWithoutResponder, GivesUpAfterAboutThreeSeconds) {
  // No answers are set, so the search waits out its period. GatewayAnswers gets the same silence,
  // and the search count is read before it runs.
  FakeGateway silent;  // receives the search, never answers
  UPnPIGD gateway(silent.Ssdp());
  EXPECT_FALSE(gateway.Ready());
  EXPECT_EQ(gateway.LastError(), "UPnPGetRootDeviceLocaion() failed.");
  EXPECT_EQ(silent.SearchesReceived().size(), 1u);
  EXPECT_TRUE(silent.RequestsReceived().empty());
  EXPECT_FALSE(GatewayAnswers(silent.Ssdp()));
}

TEST_F(GatewayTest, PortMappingMapsToTheAddressTheGatewaySeesAndUnmaps) {
  AnswerExternalAddress("203.0.113.7");
  GatewayPortMapping mapping(fake_.Ssdp());
  // Map reads the address and then adds the mapping; both calls go to the same control URL,
  // so the second reply (status 200, not read) serves both.
  EXPECT_EQ(mapping.Map(8080), "203.0.113.7") << mapping.LastError();
  auto posts = Posts();
  ASSERT_EQ(posts.size(), 2u);
  // NewInternalClient is the local address of the connection to the gateway, which is loopback
  // here.
  EXPECT_NE(posts[1].body.find("<NewInternalClient>127.0.0.1</NewInternalClient>"),
            std::string::npos)
      << posts[1].body;

  AnswerControl(SoapResponse("DeletePortMapping", ""));
  mapping.Unmap(8080);
  posts = Posts();
  ASSERT_EQ(posts.size(), 3u);
  EXPECT_EQ(HeaderLine(posts[2], "SOAPAction"),
            std::string("SOAPAction: \"") + kServiceType + "#DeletePortMapping\"");
}

TEST_F(GatewayTest, PortMappingGivesNothingWhenTheMappingIsRefused) {
  AnswerExternalAddress("203.0.113.7");
  fake_.SetXmlReply("/WANIPCn.xml", ServiceDescription());
  GatewayPortMapping mapping(fake_.Ssdp());
  // The address call succeeds, then the gateway refuses the mapping.
  std::string scpd = ServiceDescription();
  // The rename takes effect although the mapping object already exists, so the service description
  // is read when Map runs. The address call still works, and the mapping stops at the action
  // lookup. Map then passes that error on through LastError.
  scpd = Replace(scpd, "<name>AddPortMapping</name>", "<name>AddAnyPortMapping</name>");
  fake_.SetXmlReply("/WANIPCn.xml", scpd);
  EXPECT_EQ(mapping.Map(8080), std::nullopt);
  EXPECT_EQ(mapping.LastError(), "AddPortMapping method not found.");
}

}  // namespace
}  // namespace lintaro
