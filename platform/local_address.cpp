/*
 * Walks the interface list from getifaddrs and returns the first IPv4 address, in list order, of
 * an interface that is up and not loopback.
 */
#include "platform/local_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace lintaro {

std::string LocalAddressText() {
  ifaddrs* interfaces = nullptr;
  // Failure gives empty text, the same answer as when no address qualifies.
  if (getifaddrs(&interfaces) != 0) return {};
  std::string result;
  for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
    // ifa_addr can be null, so it is checked before its family is read.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) {
      result = text;
      break;
    }
  }
  freeifaddrs(interfaces);
  return result;
}

}  // namespace lintaro
