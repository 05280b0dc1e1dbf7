// lintarod: serves the saved share tree with the saved settings, without a window.
//   lintarod [--port N]      N from 0 to 65535; 0 takes any free port
// Prints the served address as one line, "http://ADDRESS:PORT/", and when the router mapped the
// port a second line "http://EXTERNAL:PORT/", then serves until SIGINT or SIGTERM, on which it
// stops accepting, removes the mapping and exits with status 0.

#include <signal.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/data_file.h"
#include "catalogue/settings.h"
#include "platform/file_info.h"
#include "platform/settings_store.h"
#include "portmap/gateway_port_mapping.h"
#include "portmap/ssdp_endpoint.h"
#include "server/port_mapping.h"
#include "server/server.h"

namespace {

// How long a stop waits for connections already being served before the process ends.
constexpr std::chrono::milliseconds kConnectionGrace{2000};

std::optional<uint16_t> ParsePort(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > 65535) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

struct Options {
  std::optional<uint16_t> port;
};

std::optional<Options> ParseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--port" && i + 1 < argc) {
      options.port = ParsePort(argv[++i]);
      if (!options.port) return std::nullopt;
    } else if (argument.starts_with("--port=")) {
      options.port = ParsePort(argument.substr(7));
      if (!options.port) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// The port from the command line, else the stored "Port", else any free port.
uint16_t ChoosePort(const Options& options, const lintaro::SettingsStore& settings) {
  if (options.port) return *options.port;
  const std::string stored = settings.ReadString(lintaro::kSettingsSection, lintaro::kPortValue);
  if (std::optional<uint16_t> port = ParsePort(stored); port && *port != 0) return *port;
  return 0;
}

// The address printed on start. Loopback, not LocalAddressText(): the tests, benchmarks and
// scripts that start lintarod talk to the printed URL and must stay on loopback.
std::string ServedAddress() {
  return "127.0.0.1";
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseArguments(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: lintarod [--port N]   (N from 0 to 65535; 0: any free port)\n");
    return 2;
  }

  // Signals are taken by sigwait below; blocked before any thread starts, so that every thread
  // inherits the mask and none of them is interrupted by them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // Without a data file every request would be closed unanswered: start with the default tree.
  if (!lintaro::LookUpFile(lintaro::DataFilePath())) {
    if (!lintaro::WriteShareDataFile(*lintaro::DefaultShareTree())) {
      std::fprintf(stderr, "lintarod: cannot write %s\n", lintaro::DataFilePath().c_str());
      return 1;
    }
  }

  const lintaro::SettingsStore settings = lintaro::SettingsStore::ForUser();
  lintaro::Server server;

  // Router port mapping, as the window does it: the router is probed once at start, and the
  // stored Map port choice counts only when a gateway answered; the server maps on start and
  // unmaps on stop. LINTARO_SSDP moves the search (host:port) or switches it off ("off").
  std::unique_ptr<lintaro::PortMapping> portMapping;
  bool mapPortOn = false;
  const lintaro::SsdpSetting ssdp = lintaro::SsdpEndpointFromEnvironment();
  if (!ssdp.error.empty()) std::fprintf(stderr, "lintarod: %s\n", ssdp.error.c_str());
  if (ssdp.endpoint && lintaro::GatewayAnswers(*ssdp.endpoint)) {
    portMapping = std::make_unique<lintaro::GatewayPortMapping>(*ssdp.endpoint);
    mapPortOn = lintaro::ReadMapPort(settings);
  }
  server.SetPortMapping(portMapping.get(), mapPortOn);

  std::promise<void> stopped;
  std::future<void> acceptThreadEnded = stopped.get_future();
  server.SetStoppedCallback([&stopped] { stopped.set_value(); });

  const lintaro::StartResult started = server.Start(ChoosePort(*options, settings));
  if (!started.ok) {
    std::fprintf(stderr, "lintarod: %s\n", started.error.c_str());
    return 1;
  }
  std::printf("http://%s:%u/\n", ServedAddress().c_str(), static_cast<unsigned>(server.Port()));
  if (const std::string external = server.externalAddress(); !external.empty()) {
    std::printf("http://%s:%u/\n", external.c_str(), static_cast<unsigned>(server.Port()));
  }
  std::fflush(stdout);

  int signal = 0;
  while (sigwait(&stopSignals, &signal) != 0) {
  }
  server.RequestStop();
  acceptThreadEnded.wait();
  if (!server.Connections()->WaitUntilIdle(kConnectionGrace)) {
    // Downloads still under way would read tables that the normal exit destroys; end the
    // process without running those destructors.
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return 0;
}
