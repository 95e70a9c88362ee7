/*
 * Checks that results and exceptions travel through the futures, that parked blocking jobs don't
 * hold up new ones, and that shutdown breaks a queued job's promise while the running job still
 * finishes.
 */
#include "app/platform/task_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>

namespace phorvex {
namespace {

TEST(TaskRuntimeTest, RunsTasksAndBlockingWork) {
  TaskRuntime rt(2);
  auto a = rt.spawn([] { return 40; });
  auto b = rt.spawn_blocking([] { return 2; });
  EXPECT_EQ(a.get() + b.get(), 42);
  auto failing = rt.spawn([]() -> int { throw std::runtime_error("boom"); });
  EXPECT_THROW(failing.get(), std::runtime_error);
}

TEST(TaskRuntimeTest, BlockingPoolGrowsSoWaitingJobsNeverStarveOthers) {
  TaskRuntime rt(1);
  constexpr int kWaiting = 12;
  std::latch release(1);
  std::vector<std::future<void>> gated;
  // Twelve jobs park on one latch, so the job after them can finish only on a thirteenth thread.
  for (int i = 0; i < kWaiting; ++i) gated.push_back(rt.spawn_blocking([&] { release.wait(); }));
  // With every existing blocking thread parked, new blocking work still runs.
  auto free_job = rt.spawn_blocking([] { return 1; });
  ASSERT_EQ(free_job.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  release.count_down();
  for (auto& f : gated) f.get();
}

TEST(TaskRuntimeTest, ShutdownBreaksQueuedPromises) {
  auto rt = std::make_unique<TaskRuntime>(1);
  std::latch started(1), release(1);
  auto running = rt->spawn([&] {
    started.count_down();
    release.wait();
    return 1;
  });
  // Once the only worker is inside the first job, the second is bound to stay queued.
  started.wait();
  auto queued = rt->spawn([] { return 2; });
  // shutdown() joins the busy worker, so it needs its own thread while this one opens the latch.
  std::thread stopper([&] { rt->shutdown(); });
  while (!rt->stopping()) std::this_thread::yield();
  release.count_down();
  stopper.join();
  EXPECT_EQ(running.get(), 1);
  try {
    queued.get();
    FAIL();
  } catch (const std::future_error& e) {
    EXPECT_EQ(e.code(), std::future_errc::broken_promise);
  }
}

}  // namespace
}  // namespace phorvex
