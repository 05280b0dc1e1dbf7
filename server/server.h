#pragma once
// The web server's listener: one listening socket, one accept thread per run and one detached
// connection thread per accepted connection. No GUI in here: whoever owns a Server hears of
// the end of a run through the "stopped" callback and hands it on to its own thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/unique_fd.h"
#include "server/port_mapping.h"

namespace lintaro {

class ConnectionThreads;

inline constexpr std::string_view kBindFailedText =
    "bind(...) failed\nPlease chang the port value and try again.";
inline constexpr std::string_view kListenFailedText =
    "listen(...) failed\nPlease check your firewall and try again.";

// Outcome of Start: ok, or the text to show the user.
struct StartResult {
  bool ok = false;
  std::string error;
};

// Counts the connection threads that are still serving. Shared with the detached threads, so
// it outlives the Server when a connection does.
class ConnectionCounter {
 public:
  void Enter();
  void Leave();
  int Active() const;
  // True when no connection is left within `limit`.
  bool WaitUntilIdle(std::chrono::milliseconds limit) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable idle_;
  int active_ = 0;
};

class Server {
 public:
  Server();
  virtual ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // The router mapping used on start and stop (not owned; may be null), and the Map port
  // choice. Set while stopped.
  void SetPortMapping(PortMapping* mapping, bool mapPortOn);
  // Called on the accept thread as its last act, once the listening socket is closed and any
  // mapping removed; the run is over and a new Start may follow at once.
  void SetStoppedCallback(std::function<void()> stopped);

  // Binds to `port` on every IPv4 address (0: any free port), listens, maps the port when the
  // choice is on, and starts the accept thread. Does nothing (ok) while running. The first
  // start sets SIGPIPE to be ignored in the process: a client that leaves mid-send must not
  // end the program.
  StartResult Start(uint16_t port);
  // Asks the accept thread to stop; it ends at once. Connections already accepted finish.
  void RequestStop();
  bool IsRunning() const { return running_.load(); }

  // The port of the current run (the bound one when 0 was asked for); 0 when stopped.
  uint16_t Port() const;
  // The router's external address and the mapped port; empty and 0 when no mapping was made.
  std::string externalAddress() const;
  uint16_t mappedPort() const;

  const std::shared_ptr<ConnectionCounter>& Connections() const { return connections_; }

 private:
  void AcceptThread(int listenSocket, int stopEvent);
  // What the end of a run releases: the listening socket and the router mapping.
  void OnServerStopped();

  mutable std::mutex mutex_;  // guards the fields below between the owner and the accept thread
  PortMapping* portMapping_ = nullptr;
  bool mapPortOn_ = false;
  std::function<void()> stopped_;
  UniqueFd listenSocket_;
  UniqueFd stopEvent_;
  uint16_t port_ = 0;
  std::string externalAddress_;
  uint16_t mappedPort_ = 0;
  std::thread acceptThread_;

  std::atomic<bool> running_{false};
  std::shared_ptr<ConnectionCounter> connections_;
  std::shared_ptr<ConnectionThreads> threads_;
};

}  // namespace lintaro
