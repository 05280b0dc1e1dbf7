// Connection threads are reused: one that has served its connection takes the next, and
// ends when none comes.

#include "server/connection_threads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "server/server.h"
#include "server/tests/socket_pair.h"

namespace lintaro {
namespace {

// A connection whose client has already left: its thread is done at once.
UniqueFd LeftConnection() {
  testing::SocketPair pair;
  return std::move(pair.server);
}

// Waits (bounded) until `threads` has `count` idle threads.
bool WaitForIdle(const ConnectionThreads& threads, int count) {
  for (int i = 0; i < 400; ++i) {
    if (threads.Idle() == count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

TEST(ConnectionThreads, ReuseAThreadThatHasServedAndEndItWhenIdle) {
  auto counter = std::make_shared<ConnectionCounter>();
  auto threads = std::make_shared<ConnectionThreads>(counter);

  counter->Enter();
  ASSERT_TRUE(threads->Serve(LeftConnection()));
  ASSERT_TRUE(WaitForIdle(*threads, 1));

  for (int round = 0; round < 3; ++round) {
    counter->Enter();
    ASSERT_TRUE(threads->Serve(LeftConnection()));
    ASSERT_TRUE(counter->WaitUntilIdle(std::chrono::seconds(10)));
    ASSERT_TRUE(WaitForIdle(*threads, 1));
    // A second thread would show as a second idle one.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(threads->Idle(), 1);
  }

  EXPECT_TRUE(WaitForIdle(*threads, 0));  // no more connections: the thread ends
}

}  // namespace
}  // namespace lintaro
