// run: the desktop application's start and run loop. Builds the start-up context on its own
// 8 MiB thread, reads the command line (`[--inspect] [FILE…]`, `--version`, `--help`), starts the
// single-instance GtkApplication "com.kestrane.app", creates window `main`, runs the set-up step
// (a failure is reported on standard error and in a dialog, and ends the process with status 1),
// carries page calls to the command thread and files opened with the application to the
// run-event callback, and ends the process with the loop's exit code.
// Main thread only; never returns.
#pragma once

namespace phorvex {

[[noreturn]] void run(int argc, char** argv);

}  // namespace phorvex
