/*
 * Checks which exceptions thrown inside `with` shut a PoisonMutex for good and which leave it
 * usable.
 */
#include "app/src/core/poison_mutex.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace phorvex {
namespace {

TEST(PoisonMutexTest, OrdinaryErrorsLeaveTheLockUsable) {
  PoisonMutex<int> m(1);
  EXPECT_THROW(m.with([](int&) -> int { throw Error("bad value"); }), Error);
  EXPECT_FALSE(m.is_poisoned());
  EXPECT_EQ(m.with([](int& v) { return ++v; }), 2);
}

TEST(PoisonMutexTest, AnInternalFaultPoisonsEveryLaterLock) {
  PoisonMutex<int> m(1);
  EXPECT_THROW(m.with([](int&) -> int { throw std::logic_error("bug"); }), std::logic_error);
  EXPECT_TRUE(m.is_poisoned());
  // Two rounds show that the refusal, itself an Error, doesn't clear the poison: the second lock
  // fails with the same text.
  for (int i = 0; i < 2; ++i) {
    try {
      m.with([](int& v) { return v; });
      FAIL();
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "poisoned lock: another task failed inside");
    }
  }
}

}  // namespace
}  // namespace phorvex
