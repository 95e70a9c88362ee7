// The process is quitting: the user's quit, the session's end or a termination signal. Long
// commands look at it between items and stop there instead of holding up the exit; what they
// already finished stays done, and their answer says how far they came (`stopped_after`). Set
// once by the roads out of the process, never cleared.
// Thread-safety: any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace phorvex {

void request_quit();
bool quit_requested();

// The words of a long command that a request to stop ended before its last item, e.g.
// stopped_after("import", 800, 2000, "files") is
// "Phorvex is quitting: the import stopped after 800 of 2,000 files".
std::string stopped_after(std::string_view work, uint64_t done, uint64_t total, std::string_view items);

// Tests only: the process goes on after a test asked it to quit.
void clear_quit_request_for_test();

}  // namespace phorvex
