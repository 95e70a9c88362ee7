/*
 * Keeps one send time per thread and lets clocks nest: each saves the value it finds and restores
 * it when destroyed, so clocks must end in reverse order of creation.
 */
#include "app/src/core/command_clock.h"

namespace phorvex {

namespace {
thread_local std::optional<std::chrono::steady_clock::time_point> command_sent;
}  // namespace

CommandClock::CommandClock(std::chrono::steady_clock::time_point sent) : outer_(command_sent) {
  command_sent = sent;
}

CommandClock::~CommandClock() { command_sent = outer_; }

std::optional<std::chrono::steady_clock::time_point> CommandClock::sent_here() { return command_sent; }

}  // namespace phorvex
