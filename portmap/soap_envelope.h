#pragma once
// The SOAP 1.1 request body and header lines of one gateway control call.

#include <string_view>

#include "portmap/text_buffer.h"

namespace lintaro {

class SimpleSoapMethodEnvelope : public TextBuffer {
 public:
  // Starts the envelope for `method` of the service `serviceType`.
  SimpleSoapMethodEnvelope(std::string_view method, std::string_view serviceType);
  ~SimpleSoapMethodEnvelope() override = default;

  // Names and values go in as they are, unescaped: the program only sends digits, dotted
  // addresses and fixed words.
  void AddArgument(std::string_view name, std::string_view value);
  // The complete envelope.
  TextBuffer Finish() const;

 private:
  TextBuffer method_;
};

// The Content-Type and SOAPAction lines of a call to `action` of the service `serviceType`.
TextBuffer BuildSoapHeaders(std::string_view serviceType, std::string_view action);

}  // namespace lintaro
