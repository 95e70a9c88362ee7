/*
 * Checks that the helper runs its function on another thread with the requested name and stack
 * size, and that it can hand back a move-only result.
 */
#include "app/platform/large_stack_thread.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace phorvex {
namespace {

TEST(LargeStackThread, RunsOnItsOwnNamedThreadWithAnEightMebibyteStack) {
  auto caller = std::this_thread::get_id();
  struct Seen {
    bool other_thread;
    size_t stack;
    std::string name;
  };
  Seen seen = run_on_large_stack("app-context", [caller] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    size_t stack = 0;
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    // Linux limits a thread name to 15 characters plus the terminator, so 16 bytes hold any name.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return Seen{std::this_thread::get_id() != caller, stack, name};
  });
  EXPECT_TRUE(seen.other_thread);
  EXPECT_GE(seen.stack, size_t{8388608});
  EXPECT_EQ(seen.name, "app-context");
}

TEST(LargeStackThread, MovesTheResultOutWithoutCopying) {
  // A unique_ptr can't be copied, so a copying return would not compile.
  auto value = run_on_large_stack("app-context", [] { return std::make_unique<int>(7); });
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 7);
}

}  // namespace
}  // namespace phorvex
