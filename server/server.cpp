#include "server/server.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <system_error>

#include "server/connection_threads.h"

namespace lintaro {

namespace {

constexpr int kListenBacklog = 5;
constexpr int kAcceptWaitMs = 100;

// A send to a client that has gone raises SIGPIPE, which would end the whole program.
// send() is told not to, but sendfile() has no such flag, so the signal is ignored once.
void IgnoreBrokenPipeSignal() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace

void ConnectionCounter::Enter() {
  std::lock_guard lock(mutex_);
  ++active_;
}

void ConnectionCounter::Leave() {
  std::lock_guard lock(mutex_);
  if (--active_ == 0) idle_.notify_all();
}

int ConnectionCounter::Active() const {
  std::lock_guard lock(mutex_);
  return active_;
}

bool ConnectionCounter::WaitUntilIdle(std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, limit, [this] { return active_ == 0; });
}

Server::Server()
    : connections_(std::make_shared<ConnectionCounter>()),
      threads_(std::make_shared<ConnectionThreads>(connections_)) {}

Server::~Server() {
  RequestStop();
  if (acceptThread_.joinable()) acceptThread_.join();
}

void Server::SetPortMapping(PortMapping* mapping, bool mapPortOn) {
  std::lock_guard lock(mutex_);
  portMapping_ = mapping;
  mapPortOn_ = mapPortOn;
}

void Server::SetStoppedCallback(std::function<void()> stopped) {
  std::lock_guard lock(mutex_);
  stopped_ = std::move(stopped);
}

StartResult Server::Start(uint16_t port) {
  if (running_) return {true, {}};
  // The previous run's thread has released everything and is at most finishing its callback,
  // which may read this object: it is joined without holding the lock.
  std::thread previousRun;
  {
    std::lock_guard lock(mutex_);
    previousRun = std::move(acceptThread_);
  }
  if (previousRun.joinable()) previousRun.join();

  std::lock_guard lock(mutex_);
  if (running_) return {true, {}};
  IgnoreBrokenPipeSignal();

  listenSocket_.Reset();
  externalAddress_.clear();
  mappedPort_ = 0;
  port_ = 0;

  UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  // Without SO_REUSEADDR a restart on the same port fails while closed connections linger in
  // TIME_WAIT; on Linux it never lets two sockets listen on one port.
  const int on = 1;
  if (listener) ::setsockopt(listener.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  if (!listener ||
      ::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return {false, std::string(kBindFailedText)};
  }
  if (::listen(listener.Get(), kListenBacklog) != 0) return {false, std::string(kListenFailedText)};
  socklen_t length = sizeof address;
  ::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);

  UniqueFd stopEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!stopEvent) return {false, "eventfd() failed"};

  // A failed mapping leaves the server running without one, and nothing is shown.
  if (mapPortOn_ && portMapping_ != nullptr) {
    if (std::optional<std::string> external = portMapping_->Map(port_)) {
      externalAddress_ = *external;
      mappedPort_ = port_;
    }
  }

  listenSocket_ = std::move(listener);
  stopEvent_ = std::move(stopEvent);
  running_ = true;
  try {
    acceptThread_ = std::thread(&Server::AcceptThread, this, listenSocket_.Get(), stopEvent_.Get());
  } catch (const std::system_error&) {
    running_ = false;
    const uint16_t mapped = mappedPort_;
    PortMapping* mapping = portMapping_;
    listenSocket_.Reset();
    stopEvent_.Reset();
    externalAddress_.clear();
    mappedPort_ = 0;
    port_ = 0;
    if (mapped != 0 && mapping != nullptr) mapping->Unmap(mapped);
    return {false, "The server thread could not be started."};
  }
  return {true, {}};
}

void Server::RequestStop() {
  std::lock_guard lock(mutex_);
  if (!running_ || !stopEvent_) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(stopEvent_.Get(), &one, sizeof one);
}

uint16_t Server::Port() const {
  std::lock_guard lock(mutex_);
  return port_;
}

std::string Server::externalAddress() const {
  std::lock_guard lock(mutex_);
  return externalAddress_;
}

uint16_t Server::mappedPort() const {
  std::lock_guard lock(mutex_);
  return mappedPort_;
}

void Server::AcceptThread(int listenSocket, int stopEvent) {
  std::shared_ptr<ConnectionCounter> connections = connections_;
  std::shared_ptr<ConnectionThreads> threads = threads_;
  while (true) {
    pollfd watched[2] = {{stopEvent, POLLIN, 0}, {listenSocket, POLLIN, 0}};
    if (::poll(watched, 2, kAcceptWaitMs) <= 0) continue;
    if (watched[0].revents != 0) break;
    if (watched[1].revents == 0) continue;
    // Take every connection that is waiting, so a burst does not overflow the small backlog.
    while (true) {
      UniqueFd accepted(::accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC));
      if (!accepted) break;  // none left (or a failed accept, which is ignored)
      connections->Enter();
      if (!threads->Serve(std::move(accepted))) connections->Leave();
    }
  }
  OnServerStopped();
}

void Server::OnServerStopped() {
  std::function<void()> stopped;
  PortMapping* mapping = nullptr;
  uint16_t mapped = 0;
  {
    std::lock_guard lock(mutex_);
    listenSocket_.Reset();
    stopEvent_.Reset();
    mapping = portMapping_;
    mapped = mappedPort_;
    externalAddress_.clear();
    mappedPort_ = 0;
    port_ = 0;
    stopped = stopped_;
  }
  // The router is asked outside the lock: it can take seconds, and the owner may read the
  // server's fields meanwhile.
  if (mapped != 0 && mapping != nullptr) mapping->Unmap(mapped);
  running_ = false;
  if (stopped) stopped();
}

}  // namespace lintaro
