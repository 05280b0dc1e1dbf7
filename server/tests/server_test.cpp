// The listener object in-process: start and stop, the bind failure text, the port mapping as
// start and stop use it, and a stop that lets running downloads finish.

#include "server/server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/data_file.h"
#include "server/tests/case_name.h"
#include "server/tests/lintarod_process.h"

namespace lintaro {
namespace {

using testing::LintarodProcess;
using testing::PrivateHome;

constexpr auto kBoundedWait = std::chrono::seconds(20);

UniqueFd ConnectTo(uint16_t port) {
  UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return UniqueFd();
  }
  return socket;
}

// Records what the server asks of the router.
class RecordingMapping : public PortMapping {
 public:
  explicit RecordingMapping(std::optional<std::string> answer) : answer_(std::move(answer)) {}
  std::optional<std::string> Map(uint16_t port) override {
    mapped.push_back(port);
    return answer_;
  }
  void Unmap(uint16_t port) override { unmapped.push_back(port); }

  std::vector<uint16_t> mapped;
  std::vector<uint16_t> unmapped;

 private:
  std::optional<std::string> answer_;
};

// Stops `server` and waits (bounded) until its stopped callback has run.
bool StopAndWait(Server& server, std::future<void>& stopped) {
  server.RequestStop();
  return stopped.wait_for(kBoundedWait) == std::future_status::ready;
}

class ServerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteShareDataFile(*DefaultShareTree(), DataFilePath()));
    server_.SetStoppedCallback([this] { stopped_.set_value(); });
  }

  PrivateHome home_;
  std::promise<void> stopped_;
  std::future<void> stoppedFuture_ = stopped_.get_future();
  Server server_;  // last, so that its stop on destruction still finds the promise
};

TEST_F(ServerRun, StartsOnAnyFreePortAndStopsAtOnce) {
  const StartResult started = server_.Start(0);
  ASSERT_TRUE(started.ok) << started.error;
  const uint16_t port = server_.Port();
  ASSERT_NE(port, 0);
  EXPECT_TRUE(server_.IsRunning());
  EXPECT_TRUE(ConnectTo(port));
  EXPECT_TRUE(server_.Start(0).ok);  // a second start while running changes nothing
  EXPECT_EQ(server_.Port(), port);

  ASSERT_TRUE(StopAndWait(server_, stoppedFuture_));
  EXPECT_FALSE(server_.IsRunning());
  EXPECT_EQ(server_.Port(), 0);
  EXPECT_FALSE(ConnectTo(port));  // the listening socket is closed
}

TEST_F(ServerRun, RestartsOnTheSamePort) {
  ASSERT_TRUE(server_.Start(0).ok);
  const uint16_t port = server_.Port();
  {
    // A finished connection leaves the port in TIME_WAIT, which must not block the restart.
    UniqueFd socket = ConnectTo(port);
    ASSERT_TRUE(LintarodProcess::SendAll(socket.Get(), "GET / HTTP/1.1\r\nHost: h\r\n\r\n"));
    EXPECT_NE(testing::ReadWholeStream(socket.Get()).find("200 OK"), std::string::npos);
  }
  ASSERT_TRUE(StopAndWait(server_, stoppedFuture_));
  const StartResult again = server_.Start(port);  // joins the first run's thread
  stopped_ = std::promise<void>();
  stoppedFuture_ = stopped_.get_future();
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(server_.Port(), port);
  EXPECT_TRUE(ConnectTo(port));
}

TEST_F(ServerRun, PortInUseGivesTheBindText) {
  UniqueFd other(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(other.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(other.Get(), 1), 0);
  socklen_t length = sizeof address;
  ::getsockname(other.Get(), reinterpret_cast<sockaddr*>(&address), &length);

  const StartResult started = server_.Start(ntohs(address.sin_port));
  EXPECT_FALSE(started.ok);
  EXPECT_EQ(started.error, "bind(...) failed\nPlease chang the port value and try again.");
  EXPECT_FALSE(server_.IsRunning());
}

struct MappingCase {
  const char* name;
  bool mapPortOn;
  std::optional<std::string> routerAnswer;
  bool asked;
  bool mapped;
};

class ServerMapping : public ServerRun, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(ServerMapping, FollowsTheChoiceAndTheRouter) {
  const MappingCase& c = GetParam();
  RecordingMapping router(c.routerAnswer);
  server_.SetPortMapping(&router, c.mapPortOn);
  ASSERT_TRUE(server_.Start(0).ok);  // a failed mapping never keeps the server from starting
  const uint16_t port = server_.Port();
  EXPECT_TRUE(server_.IsRunning());
  EXPECT_EQ(router.mapped, c.asked ? std::vector<uint16_t>{port} : std::vector<uint16_t>{});
  EXPECT_EQ(server_.externalAddress(), c.mapped ? *c.routerAnswer : "");
  EXPECT_EQ(server_.mappedPort(), c.mapped ? port : 0);

  ASSERT_TRUE(StopAndWait(server_, stoppedFuture_));
  // Only a mapping that was made is removed; the stopped callback comes after that.
  EXPECT_EQ(router.unmapped, c.mapped ? std::vector<uint16_t>{port} : std::vector<uint16_t>{});
  EXPECT_EQ(server_.externalAddress(), "");
  EXPECT_EQ(server_.mappedPort(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerMapping,
    ::testing::Values(MappingCase{"ChoiceOff", false, "203.0.113.7", false, false},
                      MappingCase{"Mapped", true, "203.0.113.7", true, true},
                      MappingCase{"RouterRefused", true, std::nullopt, true, false}),
    testing::CaseName());

// Stopping ends accepting only: a download under way goes on to its end.
TEST_F(ServerRun, StopLetsARunningDownloadFinish) {
  const std::string folder = home_.Path() + "/files";
  const std::string bytes(6 * 1024 * 1024, 'd');
  std::ofstream(folder + "/big.bin", std::ios::binary) << bytes;
  LintaroItem2 root;
  root.title = "Home";
  auto files = std::make_unique<LintaroItem2>();
  files->title = "files";
  files->isVirtual = 0;
  files->path = folder;
  root.AddChild(std::move(files));
  ASSERT_TRUE(WriteShareDataFile(root, DataFilePath()));

  ASSERT_TRUE(server_.Start(0).ok);
  const uint16_t port = server_.Port();
  UniqueFd download = ConnectTo(port);
  ASSERT_TRUE(
      LintarodProcess::SendAll(download.Get(), "GET /files/big.bin HTTP/1.1\r\nHost: h\r\n\r\n"));
  char first[1024];
  const ssize_t begun = ::recv(download.Get(), first, sizeof first, 0);
  ASSERT_GT(begun, 0);  // the reply has begun

  ASSERT_TRUE(StopAndWait(server_, stoppedFuture_));
  EXPECT_FALSE(ConnectTo(port));
  const std::string rest = testing::ReadWholeStream(download.Get());
  const std::string reply = std::string(first, static_cast<size_t>(begun)) + rest;
  ASSERT_GE(reply.size(), bytes.size());
  EXPECT_EQ(reply.substr(reply.size() - bytes.size()), bytes);
  EXPECT_TRUE(server_.Connections()->WaitUntilIdle(kBoundedWait));
}

}  // namespace
}  // namespace lintaro
