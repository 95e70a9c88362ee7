// The process is quitting: the user's quit, the session's end or a termination signal. Long
// commands look at it between items and stop there instead of holding up the exit; what they
// already finished stays done. Set once by the roads out of the process, never cleared.
// Thread-safety: any thread.
#pragma once

namespace phorvex {

void request_quit();
bool quit_requested();

// Tests only: the process goes on after a test asked it to quit.
void clear_quit_request_for_test();

}  // namespace phorvex
