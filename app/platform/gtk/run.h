// run: the desktop application's start and run loop. Builds the start-up context on its own
// 8 MiB thread, starts the single-instance GtkApplication "com.kestrane.app", creates window
// `main`, runs the set-up step, carries page calls to the command thread and files opened with
// the application to the run-event callback, and ends the process with the loop's exit code.
// Main thread only; never returns.
#pragma once

namespace phorvex {

[[noreturn]] void run(int argc, char** argv);

}  // namespace phorvex
