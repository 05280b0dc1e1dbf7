#include "portmap/ssdp_endpoint.h"

#include <gtest/gtest.h>

namespace lintaro {
namespace {

struct SettingCase {
  std::optional<std::string_view> value;
  bool searches;
  const char* address;
  uint16_t port;
  bool error;
};

TEST(ParseSsdpSetting, Table) {
  // Only the exact lowercase "off" disables without an error. "OFF", a host name, a missing port,
  // port 0, 65536 or trailing junk give no endpoint and an error text.
  const SettingCase cases[] = {
      {std::nullopt, true, "239.255.255.250", 1900, false},
      {"", true, "239.255.255.250", 1900, false},
      {"127.0.0.1:41900", true, "127.0.0.1", 41900, false},
      {"off", false, "", 0, false},
      {"127.0.0.1", false, "", 0, true},
      {"127.0.0.1:0", false, "", 0, true},
      {"127.0.0.1:65536", false, "", 0, true},
      {"127.0.0.1:12x", false, "", 0, true},
      {"localhost:1900", false, "", 0, true},
      {"OFF", false, "", 0, true},
  };
  for (const SettingCase& c : cases) {
    const SsdpSetting setting = ParseSsdpSetting(c.value);
    const std::string label(c.value.value_or("(unset)"));
    ASSERT_EQ(setting.endpoint.has_value(), c.searches) << label;
    EXPECT_EQ(!setting.error.empty(), c.error) << label;
    if (!setting.endpoint) continue;
    EXPECT_EQ(setting.endpoint->address, c.address) << label;
    EXPECT_EQ(setting.endpoint->port, c.port) << label;
  }
}

}  // namespace
}  // namespace lintaro
