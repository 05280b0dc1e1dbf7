/*
 * Builds the text of one SOAP call. The constructor writes the XML declaration, the envelope, the
 * body and the opening method element into the buffer itself, and keeps the method name in
 * method_. AddArgument appends one child element per call, and Finish copies the text and appends
 * the closing tags. Finish does not change the buffer, so arguments added after it appear in a
 * later Finish.
 */
#include "portmap/soap_envelope.h"

namespace lintaro {

SimpleSoapMethodEnvelope::SimpleSoapMethodEnvelope(std::string_view method,
                                                   std::string_view serviceType) {
  method_.Append(method);
  Append("<?xml version=\"1.0\"?>\r\n");
  Append(
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\r\n");
  Append("<SOAP-ENV:Body>\r\n");
  Append("<m:");
  Append(method);
  Append(" xmlns:m=\"");
  Append(serviceType);
  Append("\">\r\n");
}

void SimpleSoapMethodEnvelope::AddArgument(std::string_view name, std::string_view value) {
  Append("<");
  Append(name);
  Append(">");
  // For example, ("NewExternalPort", "8080") gives <NewExternalPort>8080</NewExternalPort>.
  Append(value);
  Append("</");
  Append(name);
  Append(">\r\n");
}

TextBuffer SimpleSoapMethodEnvelope::Finish() const {
  TextBuffer envelope;
  envelope.Append(View());
  envelope.Append("</m:");
  envelope.Append(method_.View());
  envelope.Append(">\r\n</SOAP-ENV:Body>\r\n</SOAP-ENV:Envelope>\r\n");
  return envelope;
}

// The SOAPAction value is the service type and the action joined by '#', inside double quotes.
TextBuffer BuildSoapHeaders(std::string_view serviceType, std::string_view action) {
  TextBuffer headers;
  headers.Append("Content-Type: text/xml; charset=\"utf-8\"\r\nSOAPAction: \"");
  headers.Append(serviceType);
  headers.Append("#");
  headers.Append(action);
  headers.Append("\"\r\n");
  return headers;
}

}  // namespace lintaro
