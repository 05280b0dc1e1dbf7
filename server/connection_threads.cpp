#include "server/connection_threads.h"

#include <pthread.h>

#include "server/connection_thread.h"
#include "server/server.h"

namespace lintaro {

namespace {

// Stack of a connection thread: far below the 8 MiB default, and ample for the deepest request
// (a thumbnail, whose image work runs in libvips's own threads).
constexpr size_t kConnectionStackBytes = 1024 * 1024;

struct ThreadStart {
  std::shared_ptr<ConnectionThreads> threads;  // kept alive by every thread that uses it
  UniqueFd socket;
};

}  // namespace

ConnectionThreads::ConnectionThreads(std::shared_ptr<ConnectionCounter> connections)
    : connections_(std::move(connections)) {}

int ConnectionThreads::Idle() const {
  std::lock_guard lock(mutex_);
  return idle_;
}

bool ConnectionThreads::Serve(UniqueFd socket) {
  {
    std::lock_guard lock(mutex_);
    if (static_cast<size_t>(idle_) > waiting_.size()) {
      waiting_.push_back(std::move(socket));
      handedOver_.notify_one();
      return true;
    }
  }
  auto start = std::make_unique<ThreadStart>(ThreadStart{shared_from_this(), std::move(socket)});
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, kConnectionStackBytes);
  pthread_t thread;
  const auto body = [](void* argument) -> void* {
    std::unique_ptr<ThreadStart> owned(static_cast<ThreadStart*>(argument));
    owned->threads->Run(std::move(owned->socket));
    return nullptr;
  };
  const bool started = pthread_create(&thread, &attributes, body, start.get()) == 0;
  pthread_attr_destroy(&attributes);
  if (started) start.release();  // the thread owns it now
  return started;
}

void ConnectionThreads::Run(UniqueFd socket) {
  while (true) {
    ConnectionThread(std::move(socket));
    connections_->Leave();

    std::unique_lock lock(mutex_);
    ++idle_;
    const bool handed = handedOver_.wait_for(lock, kIdleWait, [this] { return !waiting_.empty(); });
    --idle_;
    if (!handed) return;
    socket = std::move(waiting_.front());
    waiting_.pop_front();
  }
}

}  // namespace lintaro
