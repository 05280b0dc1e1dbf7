#pragma once
// Starting the thread of each accepted connection. Every connection gets a thread of its own,
// without an upper bound, as before; but a thread that has finished its connection waits a
// short while for the next one instead of ending, because creating a thread is by far the
// largest cost of a small request.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/unique_fd.h"

namespace lintaro {

class ConnectionCounter;

class ConnectionThreads : public std::enable_shared_from_this<ConnectionThreads> {
 public:
  // How long a thread that has served its connection stays for another one.
  static constexpr std::chrono::milliseconds kIdleWait{2000};

  explicit ConnectionThreads(std::shared_ptr<ConnectionCounter> connections);

  // Hands `socket` to a waiting thread, or starts a new one. False (socket closed) when no
  // thread could be started.
  bool Serve(UniqueFd socket);

  // Threads now waiting for a connection (for tests).
  int Idle() const;

 private:
  // The body of every connection thread: serve, then wait for more or end.
  void Run(UniqueFd socket);

  std::shared_ptr<ConnectionCounter> connections_;
  mutable std::mutex mutex_;
  std::condition_variable handedOver_;
  std::deque<UniqueFd> waiting_;  // sockets handed over, not yet taken by an idle thread
  int idle_ = 0;
};

}  // namespace lintaro
