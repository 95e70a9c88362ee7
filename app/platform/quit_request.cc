/*
 * Keeps one process-wide atomic flag that any thread may set or poll, and words how far a stopped
 * command came.
 */
#include "app/platform/quit_request.h"

#include <atomic>

namespace phorvex {

namespace {

std::atomic<bool> quitting{false};

// 2000 as "2,000".
std::string grouped(uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma precedes digit i when the digits left are a multiple of three: 1234567 gets one at 1
    // and 4.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

}  // namespace

void request_quit() { quitting.store(true); }

bool quit_requested() { return quitting.load(); }

std::string stopped_after(std::string_view work, uint64_t done, uint64_t total, std::string_view items) {
  return "Phorvex is quitting: the " + std::string(work) + " stopped after " + grouped(done) + " of " +
         grouped(total) + " " + std::string(items);
}

void clear_quit_request_for_test() { quitting.store(false); }

}  // namespace phorvex
