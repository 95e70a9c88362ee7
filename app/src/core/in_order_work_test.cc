#include "app/src/core/in_order_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>

#include "app/src/core/error.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

using namespace std::chrono_literals;

// Early jobs finish last: the results still come in order.
TEST(InOrderWorkTest, SlowEarlyJobsAreStillHandedOutInOrder) {
  std::atomic<int> at_once{0}, most{0};
  InOrderWork<std::string> work(
      12,
      [&](size_t index) {
        int now = ++at_once;
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * (12 - index)));
        --at_once;
        return std::to_string(index);
      },
      4);
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(work.take(i), std::to_string(i));
  EXPECT_GT(most.load(), 1);
  EXPECT_LE(most.load(), 4);
}

TEST(InOrderWorkTest, AFailedJobIsThrownOnItsTurnAndLaterJobsStop) {
  std::atomic<int> started{0};
  {
    InOrderWork<int> work(
        40,
        [&](size_t index) {
          ++started;
          if (index == 2) throw Error("failed to run exiftool: gone");
          std::this_thread::sleep_for(2ms);
          return static_cast<int>(index);
        },
        3);
    EXPECT_EQ(work.take(0), 0);
    EXPECT_EQ(work.take(1), 1);
    EXPECT_EQ(testing::error_message([&] { work.take(2); }), "failed to run exiftool: gone");
  }
  EXPECT_LT(started.load(), 20);
}

// A caller that stops early gives up waiting for a job and leaves without waiting for it to end;
// the job, owning what it uses, ends on its own later and no job after it starts.
TEST(InOrderWorkTest, AnAbandonedWorkLeavesWithoutWaitingForItsRunningJob) {
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  auto ran = std::make_shared<std::atomic<int>>(0);
  auto started = std::make_shared<std::atomic<int>>(0);
  {
    InOrderWork<int> work(
        3,
        [released, ran, started](size_t index) {
          ++*started;
          released.wait();
          ++*ran;
          return static_cast<int>(index);
        },
        1);
    EXPECT_EQ(work.take_unless(0, [&] { return started->load() > 0; }), std::nullopt);
    work.abandon();
  }
  EXPECT_EQ(ran->load(), 0);  // still waiting: nobody waited for it
  release->set_value();
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (ran->load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ran->load(), 1);
  EXPECT_EQ(started->load(), 1);
}

}  // namespace
}  // namespace phorvex
