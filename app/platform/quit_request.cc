#include "app/platform/quit_request.h"

#include <atomic>

namespace phorvex {

namespace {
std::atomic<bool> quitting{false};
}  // namespace

void request_quit() { quitting.store(true); }

bool quit_requested() { return quitting.load(); }

void clear_quit_request_for_test() { quitting.store(false); }

}  // namespace phorvex
