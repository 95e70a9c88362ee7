/*
 * Checks the two ends of the thread's life: jobs wait for open() and then run in order, and stop()
 * discards those still queued.
 */
#include "app/platform/command_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

namespace phorvex {
namespace {

using namespace std::chrono_literals;

TEST(CommandThread, HoldsCallsUntilOpenThenRunsThemInOrderOnOneThread) {
  CommandThread commands;
  std::mutex mutex;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::promise<void> last;
  for (int i = 0; i < 5; ++i) {
    commands.post([&, i] {
      std::lock_guard<std::mutex> lock(mutex);
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
      if (i == 4) last.set_value();
    });
  }
  // Gives the thread time to run a job too early, which the empty `order` would then disprove.
  std::this_thread::sleep_for(50ms);
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(order.empty());
  }
  commands.open();
  ASSERT_EQ(last.get_future().wait_for(5s), std::future_status::ready);
  // The last job signals while still holding this mutex, so taking it here waits until that job is
  // done with the vectors.
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  for (auto id : threads) {
    EXPECT_EQ(id, threads.front());
    EXPECT_NE(id, std::this_thread::get_id());
  }
}

TEST(CommandThread, StopDropsQueuedCallsAndRefusesNewOnes) {
  CommandThread commands;
  bool ran = false;
  commands.post([&] { ran = true; });
  // The thread was never opened, so the job is still queued here; the join makes reading `ran`
  // afterwards free of a race.
  commands.stop();
  EXPECT_FALSE(ran);
  EXPECT_FALSE(commands.post([] {}));
}

}  // namespace
}  // namespace phorvex
