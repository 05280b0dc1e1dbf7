/*
 * Checks the exact bytes of the SOAP pieces used for router control calls: the envelope from
 * SimpleSoapMethodEnvelope, the header lines from BuildSoapHeaders, and TextBuffer's growth while
 * appending. Each expected text is written out whole, so any change in spacing or line ends fails.
 */
#include "portmap/soap_envelope.h"

#include <gtest/gtest.h>

#include <string>

namespace lintaro {
namespace {

constexpr const char* kService = "urn:schemas-upnp-org:service:WANIPConnection:1";

TEST(SimpleSoapMethodEnvelope, DeletePortMappingOf8080) {
  // Each argument becomes its own element on a CRLF-ended line, in the order it was added. An
  // empty value gives an empty element pair rather than being left out.
  SimpleSoapMethodEnvelope envelope("DeletePortMapping", kService);
  envelope.AddArgument("NewRemoteHost", "");
  envelope.AddArgument("NewExternalPort", "8080");
  envelope.AddArgument("NewProtocol", "TCP");
  const TextBuffer body = envelope.Finish();
  EXPECT_EQ(std::string(body.Text()),
            "<?xml version=\"1.0\"?>\r\n"
            "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\r\n"
            "<SOAP-ENV:Body>\r\n"
            "<m:DeletePortMapping xmlns:m=\"urn:schemas-upnp-org:service:WANIPConnection:1\">\r\n"
            "<NewRemoteHost></NewRemoteHost>\r\n"
            "<NewExternalPort>8080</NewExternalPort>\r\n"
            "<NewProtocol>TCP</NewProtocol>\r\n"
            "</m:DeletePortMapping>\r\n"
            "</SOAP-ENV:Body>\r\n"
            "</SOAP-ENV:Envelope>\r\n");
}

TEST(BuildSoapHeaders, ContentTypeAndQuotedAction) {
  EXPECT_EQ(BuildSoapHeaders(kService, "AddPortMapping").View(),
            "Content-Type: text/xml; charset=\"utf-8\"\r\nSOAPAction: "
            "\"urn:schemas-upnp-org:service:WANIPConnection:1#AddPortMapping\"\r\n");
}

// Appends in order and the capacity each leaves: 8192 bytes at a time, or the bytes and their
// terminator when that is more; a text that exactly fills the free space still grows.
TEST(TextBuffer, GrowsByStepsAndStaysTerminated) {
  struct Step {
    size_t appendBytes;
    size_t capacityAfter;
  };
  // The empty append already allocates 8192. 8190 bytes plus the terminator fit. One more byte
  // makes 8191 plus the terminator, exactly full, so capacity grows to 16384. 20000 more need
  // 20001, which is more than 8192, so capacity becomes 16384 + 20001.
  const Step steps[] = {
      {0, 8192}, {8190, 8192}, {1, 16384}, {20000, 16384 + 20001}, {3, 16384 + 20001}};
  TextBuffer buffer;
  EXPECT_STREQ(buffer.Text(), "");
  EXPECT_EQ(buffer.Capacity(), 0u);
  std::string expected;
  for (const Step& step : steps) {
    const std::string bytes(step.appendBytes, static_cast<char>('a' + expected.size() % 26));
    buffer.Append(bytes);
    expected += bytes;
    EXPECT_EQ(buffer.Capacity(), step.capacityAfter) << "after " << expected.size() << " bytes";
    EXPECT_EQ(std::string(buffer.Text()), expected);
  }
}

}  // namespace
}  // namespace lintaro
