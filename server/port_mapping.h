#pragma once
// What the server needs of a router port mapping. The server does not know how mapping is
// done; lintarod and the desktop program hand it an implementation (portmap/).

#include <cstdint>
#include <optional>
#include <string>

namespace lintaro {

class PortMapping {
 public:
  virtual ~PortMapping() = default;

  // Reads the external address and maps `port` (external = internal) to this computer.
  // Returns the external address as dotted text when both succeeded, nothing otherwise.
  virtual std::optional<std::string> Map(uint16_t port) = 0;

  // Removes the mapping of `port`; the result is ignored by the server.
  virtual void Unmap(uint16_t port) = 0;
};

}  // namespace lintaro
