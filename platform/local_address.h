#pragma once
// This computer's own IPv4 address as the share URLs show it.

#include <string>

namespace lintaro {

// The first non-loopback IPv4 address of an interface that is up, as dotted text; empty when
// there is none. Looking up the host name instead would give Debian's 127.0.1.1.
std::string LocalAddressText();

}  // namespace lintaro
