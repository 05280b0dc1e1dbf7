// lintarod with the router: a real lintarod, its router search pointed at the fake gateway on
// loopback, maps its port at start (printing the external URL) and removes the mapping on
// SIGTERM; without the Map port choice, or with the search off, it asks the router nothing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fake_gateway.h"
#include "gateway_documents.h"
#include "platform/settings_store.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace lintaro {
namespace {

using testing::FakeGateway;

// A private home for one lintarod run: settings, data file and temporary files. The variables
// it points elsewhere are put back afterwards.
class TemporaryHome {
 public:
  TemporaryHome() {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "lintaro-portmap-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
    for (const char* folder : {"config", "data", "tmp"}) {
      std::filesystem::create_directories(path_ + "/" + folder);
    }
    setenv("HOME", path_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (path_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (path_ + "/data").c_str(), 1);
    setenv("TMPDIR", (path_ + "/tmp").c_str(), 1);
  }
  ~TemporaryHome() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  void WriteMapPort(int value) {
    SettingsStore(path_ + "/config/BRANTHOLMEN/Lintaro.conf")
        .WriteInt("Settings", "MapPort", value);
  }

 private:
  static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                               "TMPDIR"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  std::string path_;
};

// Starts lintarod on any free port, waits for its first line, stops it with SIGTERM and gives
// every line it printed.
std::vector<std::string> RunLintarodUntilStopped() {
  const std::string program = std::string(std::getenv("LINTARO_BIN_DIR")) + "/lintarod";
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--port"),
                  const_cast<char*>("0"), nullptr};
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  UniqueFd reader(out[0]);
  if (spawned != 0) return {};

  // Bounded: the start (with its router search) prints within seconds or the run has failed.
  std::string printed;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool stopSent = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!stopSent && printed.find('\n') != std::string::npos) {
      kill(pid, SIGTERM);
      stopSent = true;
    }
    pollfd entry{reader.Get(), POLLIN, 0};
    if (poll(&entry, 1, 200) <= 0) continue;
    char chunk[512];
    const ssize_t n = read(reader.Get(), chunk, sizeof chunk);
    if (n <= 0) break;
    printed.append(chunk, static_cast<size_t>(n));
  }
  if (!stopSent) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "lintarod status " << status;

  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = printed.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(printed.substr(start, end - start));
  }
  return lines;
}

std::string PortOf(const std::string& url) {
  const size_t colon = url.rfind(':');
  return url.substr(colon + 1, url.size() - colon - 2);
}

std::vector<std::string> SoapActions(FakeGateway& fake) {
  std::vector<std::string> actions;
  for (const auto& request : fake.RequestsReceived()) {
    const size_t at = request.head.find("#");
    if (request.method == "POST" && at != std::string::npos) {
      actions.push_back(request.head.substr(at + 1, request.head.find('"', at) - at - 1));
    }
  }
  return actions;
}

class LintarodMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.SetSsdpAnswers({testing::SsdpAnswer(fake_.BaseUrl() + "/rootDesc.xml")});
    fake_.SetXmlReply("/rootDesc.xml", testing::DeviceDescription());
    fake_.SetXmlReply("/WANIPCn.xml", testing::ServiceDescription());
    // One reply serves every call: the address call reads it, the others only need status 200.
    fake_.SetXmlReply("/ctl/IPConn", testing::SoapResponse("GetExternalIPAddress",
                                                           "<NewExternalIPAddress>203.0.113.7"
                                                           "</NewExternalIPAddress>"));
    setenv("LINTARO_SSDP", ("127.0.0.1:" + std::to_string(fake_.Ssdp().port)).c_str(), 1);
  }
  void TearDown() override { unsetenv("LINTARO_SSDP"); }

  TemporaryHome home_;
  FakeGateway fake_;
};

TEST_F(LintarodMapping, MapsOnStartPrintsTheExternalUrlAndUnmapsOnStop) {
  const auto lines = RunLintarodUntilStopped();
  ASSERT_EQ(lines.size(), 2u);
  const std::string port = PortOf(lines[0]);
  EXPECT_EQ(lines[1], "http://203.0.113.7:" + port + "/");
  EXPECT_EQ(SoapActions(fake_), (std::vector<std::string>{"GetExternalIPAddress", "AddPortMapping",
                                                          "DeletePortMapping"}));
  for (const auto& request : fake_.RequestsReceived()) {
    if (request.method != "POST" || request.body.find("PortMapping") == std::string::npos) {
      continue;
    }
    EXPECT_NE(request.body.find("<NewExternalPort>" + port + "</NewExternalPort>"),
              std::string::npos);
  }
  // Each step makes its own discovery: the probe at start, the mapping, the removal.
  EXPECT_EQ(fake_.SearchesReceived().size(), 3u);
}

TEST_F(LintarodMapping, MapPortOffProbesButNeverMaps) {
  home_.WriteMapPort(0);
  const auto lines = RunLintarodUntilStopped();
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(fake_.SearchesReceived().size(), 1u);
  EXPECT_TRUE(SoapActions(fake_).empty());
}

TEST_F(LintarodMapping, RefusedMappingLeavesTheServerRunningAndStopAsksNothing) {
  fake_.SetXmlReply("/ctl/IPConn", testing::SoapFault("501", "ActionFailed"), 500);
  const auto lines = RunLintarodUntilStopped();
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(SoapActions(fake_), (std::vector<std::string>{"GetExternalIPAddress"}));
}

TEST_F(LintarodMapping, NoGatewayAtStartMeansNoFurtherSearch) {
  fake_.SetSsdpAnswers({});
  const auto lines = RunLintarodUntilStopped();
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(fake_.SearchesReceived().size(), 1u);
  EXPECT_TRUE(fake_.RequestsReceived().empty());
}

TEST_F(LintarodMapping, SearchOffSendsNothing) {
  setenv("LINTARO_SSDP", "off", 1);
  const auto lines = RunLintarodUntilStopped();
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_TRUE(fake_.SearchesReceived().empty());
}

}  // namespace
}  // namespace lintaro
