// 2000 concurrent connections against a real lintarod: 500 never finish their head, 100 stop
// reading in the middle of a large download, 1400 behave. Well-behaved requests are answered
// throughout, and once every client has gone the server's threads and descriptors are back to
// where they started. Bounded: every wait has a deadline, the whole test takes well under a
// minute in a normal build.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/connection_thread.h"
#include "server/socket_client.h"
#include "tests/reliability/lintarod_instance.h"

namespace lintaro::reliability {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kSlowHeads = 500;
constexpr int kStalledDownloads = 100;
constexpr int kWellBehaved = 1400;
constexpr size_t kStalledAfterBytes = 256 * 1024;
// The listen backlog is small (5), so connects are paced by the listening socket's accept
// queue: a burst past the backlog would have its handshakes dropped and retried by the kernel
// one, three, seven... seconds later.
constexpr int kQueuedAtMost = 3;

enum class Role { kSlowHead, kStalledDownload, kBehaving };

struct Client {
  explicit Client(Role r) : role(r) {}
  Role role;
  UniqueFd fd;
  bool connected = false;
  std::string request;
  size_t sent = 0;
  bool sending = false;  // the request may be sent (well-behaved clients wait for the signal)
  size_t receivedBytes = 0;
  std::string head;  // the first bytes of the reply
  bool closedByServer = false;
  Clock::time_point connectedAt;
  Clock::time_point closedAt;
};

std::string RequestFor(Role role) {
  switch (role) {
    case Role::kSlowHead:
      return "GET /pub/a.txt HTTP/1.1\r\nHost: x\r\nUser-Ag";  // never finished
    case Role::kStalledDownload:
      return "GET /pub/big.bin HTTP/1.1\r\nHost: x\r\n\r\n";
    case Role::kBehaving:
      return "GET /pub/a.txt HTTP/1.1\r\nHost: x\r\n\r\n";
  }
  return {};
}

bool WantsToRead(const Client& c) {
  if (!c.connected || c.closedByServer) return false;
  return c.role != Role::kStalledDownload || c.receivedBytes < kStalledAfterBytes;
}

// Connections waiting in the accept queue of the IPv4 socket listening on `port`: for a
// listening socket the kernel reports that queue as its receive queue in /proc/net/tcp.
int AcceptQueueLength(uint16_t port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the column titles
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", static_cast<unsigned>(port));
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues;
    fields >> slot >> local >> remote >> state >> queues;
    if (state != "0A" || !local.ends_with(wanted)) continue;
    return static_cast<int>(std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16));
  }
  return 0;
}

// Drives all clients with poll until `done` holds or the deadline passes.
bool Pump(std::vector<Client>& clients, Clock::time_point deadline,
          const std::function<bool()>& done) {
  std::vector<pollfd> watched;
  std::vector<size_t> index;
  char chunk[65536];
  while (!done()) {
    if (Clock::now() > deadline) return false;
    watched.clear();
    index.clear();
    for (size_t i = 0; i < clients.size(); ++i) {
      const Client& c = clients[i];
      if (!c.fd) continue;
      short events = 0;
      if (!c.connected || (c.sending && c.sent < c.request.size())) events |= POLLOUT;
      if (WantsToRead(c)) events |= POLLIN;
      if (events == 0) continue;
      watched.push_back({c.fd.Get(), events, 0});
      index.push_back(i);
    }
    if (watched.empty()) return done();
    if (::poll(watched.data(), watched.size(), 50) <= 0) continue;
    for (size_t w = 0; w < watched.size(); ++w) {
      Client& c = clients[index[w]];
      const short revents = watched[w].revents;
      if (revents == 0) continue;
      if (!c.connected) {
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(c.fd.Get(), SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
          c.closedByServer = true;  // refused: counted as a failure by the checks
          c.fd.Reset();
          continue;
        }
        c.connected = true;
        c.connectedAt = Clock::now();
      }
      if ((revents & POLLOUT) && c.sending && c.sent < c.request.size()) {
        const ssize_t n = ::send(c.fd.Get(), c.request.data() + c.sent, c.request.size() - c.sent,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) c.sent += static_cast<size_t>(n);
      }
      if ((revents & (POLLIN | POLLHUP | POLLERR)) && WantsToRead(c)) {
        const ssize_t n = ::recv(c.fd.Get(), chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
          if (c.head.size() < 256) c.head.append(chunk, std::min<size_t>(n, 256));
          c.receivedBytes += static_cast<size_t>(n);
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
          c.closedByServer = true;
          c.closedAt = Clock::now();
        }
      }
    }
  }
  return true;
}

// Opens the clients' connections, never more than a few ahead of the server's accepting.
bool ConnectAll(std::vector<Client>& clients, size_t from, uint16_t port,
                Clock::time_point deadline) {
  const auto unaccepted = [&](size_t upTo) {
    const auto handshaking = std::count_if(clients.begin() + static_cast<std::ptrdiff_t>(from),
                                           clients.begin() + static_cast<std::ptrdiff_t>(upTo),
                                           [](const Client& c) { return c.fd && !c.connected; });
    return static_cast<int>(handshaking) + AcceptQueueLength(port);
  };
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (size_t i = from; i < clients.size(); ++i) {
    if (!Pump(clients, deadline, [&] { return unaccepted(i) < kQueuedAtMost; })) return false;
    Client& c = clients[i];
    c.fd.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!c.fd) return false;
    if (::connect(c.fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      c.connected = true;
      c.connectedAt = Clock::now();
    } else if (errno != EINPROGRESS) {
      return false;
    }
  }
  return Pump(clients, deadline, [&] {
    return unaccepted(clients.size()) == 0 &&
           std::all_of(clients.begin() + static_cast<std::ptrdiff_t>(from), clients.end(),
                       [](const Client& c) { return c.connected; });
  });
}

bool AnsweredWell(const Client& c) {
  return c.closedByServer && c.head.rfind("HTTP/1.1 200 OK\r\n", 0) == 0;
}

// Waits until the server's thread and descriptor counts are back to the baseline.
bool BackToBaseline(pid_t pid, int threads, int descriptors, milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (ThreadCount(pid) == threads && DescriptorCount(pid) == descriptors) return true;
    std::this_thread::sleep_for(milliseconds(100));
  }
  return false;
}

void RaiseDescriptorLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  const rlim_t wanted = 16384;
  if (limit.rlim_max < wanted) limit.rlim_max = wanted;  // allowed for root only
  limit.rlim_cur = std::min(wanted, limit.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

TEST(LoadTest, TwoThousandConnectionsWithSlowAndStalledClients) {
  RaiseDescriptorLimit();
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < 4500) GTEST_SKIP() << "needs 4500 descriptors, has " << limit.rlim_cur;

  LintarodInstance server;  // lintarod inherits the raised limit
  ASSERT_TRUE(server.Start());
  const pid_t pid = server.Pid();
  // Taken before any request, when no connection thread exists yet, once start-up has
  // settled (two equal readings in a row).
  for (int reading = 0, last = -1; reading < 20; ++reading) {
    std::this_thread::sleep_for(milliseconds(200));
    const int now = ThreadCount(pid);
    if (now == last) break;
    last = now;
  }
  const int baseThreads = ThreadCount(pid);
  const int baseDescriptors = DescriptorCount(pid);
  ASSERT_GT(baseThreads, 0);
  ASSERT_GT(baseDescriptors, 0);

  const auto start = Clock::now();
  // Generous for sanitizer builds, which run many times slower; a normal build needs about 20 s.
  const auto deadline = start + std::chrono::seconds(100);
  std::vector<Client> clients;
  clients.reserve(kSlowHeads + kStalledDownloads + kWellBehaved);
  for (int i = 0; i < kSlowHeads; ++i) clients.emplace_back(Role::kSlowHead);
  for (int i = 0; i < kStalledDownloads; ++i) clients.emplace_back(Role::kStalledDownload);
  for (Client& c : clients) {
    c.request = RequestFor(c.role);
    c.sending = true;
  }

  // The 600 troublemakers first: they send, then hold their connections.
  ASSERT_TRUE(ConnectAll(clients, 0, server.Port(), deadline));
  ASSERT_TRUE(Pump(clients, deadline, [&] {
    return std::all_of(clients.begin(), clients.end(), [](const Client& c) {
      return c.sent == c.request.size() &&
             (c.role != Role::kStalledDownload || c.receivedBytes >= kStalledAfterBytes);
    });
  })) << "the stalled downloads did not start";

  // 1400 more connections, all open at once before any of them sends: 2000 concurrent.
  const size_t firstGood = clients.size();
  for (int i = 0; i < kWellBehaved; ++i) {
    clients.emplace_back(Role::kBehaving);
    clients.back().request = RequestFor(Role::kBehaving);
  }
  ASSERT_TRUE(ConnectAll(clients, firstGood, server.Port(), deadline));
  const int peakThreads = ThreadCount(pid);
  const int peakDescriptors = DescriptorCount(pid);
  for (size_t i = firstGood; i < clients.size(); ++i) clients[i].sending = true;
  const bool allAnswered = Pump(clients, deadline, [&] {
    return std::all_of(clients.begin() + static_cast<std::ptrdiff_t>(firstGood), clients.end(),
                       [](const Client& c) { return c.closedByServer; });
  });
  const auto answeredAt = Clock::now();
  int good = 0;
  for (size_t i = firstGood; i < clients.size(); ++i) good += AnsweredWell(clients[i]) ? 1 : 0;
  EXPECT_TRUE(allAnswered);
  EXPECT_EQ(good, kWellBehaved);

  // While the 600 still hold on, fresh visitors keep being served.
  int probesAnswered = 0;
  long slowestProbeMs = 0;
  for (int probe = 0; probe < 20; ++probe) {
    const auto sent = Clock::now();
    const Reply reply =
        Exchange(server.Port(), RequestFor(Role::kBehaving), false, std::chrono::seconds(10));
    slowestProbeMs = std::max<long>(
        slowestProbeMs, std::chrono::duration_cast<milliseconds>(Clock::now() - sent).count());
    if (reply.StatusLine() == "HTTP/1.1 200 OK" && reply.bytes.ends_with("alpha")) {
      ++probesAnswered;
    }
    std::this_thread::sleep_for(milliseconds(100));
  }
  EXPECT_EQ(probesAnswered, 20);
  // The server may end a held connection only once its time limit has run out: a head that
  // has not come, or a reply the client has not read.
  for (size_t i = 0; i < firstGood; ++i) {
    const Client& c = clients[i];
    if (!c.closedByServer) continue;
    const auto timeLimit =
        c.role == Role::kSlowHead ? kHeadTimeLimit : SocketClient::kDefaultSendStallLimit;
    EXPECT_GE(c.closedAt - c.connectedAt, timeLimit - milliseconds(1000))
        << "a held connection was dropped early: " << i;
  }

  // Everyone leaves; the server lets go of everything.
  clients.clear();
  const bool released = BackToBaseline(pid, baseThreads, baseDescriptors, std::chrono::seconds(30));
  EXPECT_TRUE(released) << "threads " << ThreadCount(pid) << " (was " << baseThreads
                        << "), descriptors " << DescriptorCount(pid) << " (was " << baseDescriptors
                        << ")";
  const auto end = Clock::now();
  std::printf(
      "load: peak %d threads, %d descriptors; %d of %d well-behaved answered in %lld ms; "
      "%d of 20 probes answered, slowest %ld ms; released to %d threads, %d descriptors "
      "%lld ms after the clients left\n",
      peakThreads, peakDescriptors, good, kWellBehaved,
      static_cast<long long>(std::chrono::duration_cast<milliseconds>(answeredAt - start).count()),
      probesAnswered, slowestProbeMs, ThreadCount(pid), DescriptorCount(pid),
      static_cast<long long>(std::chrono::duration_cast<milliseconds>(end - answeredAt).count()));
  EXPECT_TRUE(server.Running());
}

}  // namespace
}  // namespace lintaro::reliability
