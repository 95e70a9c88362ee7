/*
 * Checks that the count follows the last copy of each ticket, on one thread and across two.
 */
#include "app/platform/calls_in_flight.h"

#include <gtest/gtest.h>

#include <thread>

namespace phorvex {
namespace {

TEST(CallsInFlightTest, IdleOnceEveryCopyOfEveryTicketIsDropped) {
  CallsInFlight calls;
  EXPECT_TRUE(calls.idle());
  CallsInFlight::Ticket first = calls.enter();
  CallsInFlight::Ticket copy = first;
  CallsInFlight::Ticket second = calls.enter();
  first.reset();
  second.reset();
  // Two tickets were entered and one has ended; `copy` still holds the first, so the count is 1.
  EXPECT_FALSE(calls.idle());
  EXPECT_FALSE(calls.wait_idle(std::chrono::milliseconds(1)));
  copy.reset();
  EXPECT_TRUE(calls.idle());
  EXPECT_TRUE(calls.wait_idle(std::chrono::milliseconds(0)));
}

TEST(CallsInFlightTest, WaitEndsWhenAnotherThreadDropsTheLastTicket) {
  CallsInFlight calls;
  CallsInFlight::Ticket ticket = calls.enter();
  std::thread answer([ticket = std::move(ticket)]() mutable { ticket.reset(); });
  // The minute is only an upper bound, and the wait also succeeds if the ticket was dropped before
  // it began.
  EXPECT_TRUE(calls.wait_idle(std::chrono::minutes(1)));
  answer.join();
}

}  // namespace
}  // namespace phorvex
