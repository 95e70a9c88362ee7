// dispatch_command: the one handler of every command call. Matches the name exactly against the
// command table; a command answered at once runs on the calling thread before this returns, a
// task command is started on the runtime with the whole call (arguments still undecoded) and
// answers later. A call of a command answered at once whose argument text is longer than
// kLongestArgumentsAtOnce is started as a task too: decoding it alone would hold the calling
// thread, and every call queued behind it, too long; such a call may be answered after calls
// sent later. A body that hands its work on (a Pending result) frees its thread at once and
// the call is answered when that work ends. Decoding failures and ordinary failures (Error)
// answer {"err": message}; any other exception (std::bad_alloc, a system or JSON library error)
// is an internal fault of that command: its message goes to standard error, the call fails with
// internal_fault_message, and the application goes on (a lock held at the throw stays poisoned).
// Thread-safety: may be called from any thread; at-once commands run one after another when the
// caller delivers calls from one thread.
#pragma once

#include <chrono>
#include <string>

#include "app/platform/task_runtime.h"
#include "app/src/commands/command_answer.h"
#include "app/src/commands/command_input.h"
#include "app/src/commands/command_table.h"

namespace phorvex {

// Some tens of milliseconds of decoding on a loaded machine; a page's own lists stay below (the
// ids of half a million photos).
inline constexpr size_t kLongestArgumentsAtOnce = 4 << 20;

struct CommandCall {
  std::string name;
  std::string args_json;     // one JSON object; empty text means no arguments
  std::string window_label;  // the calling window, as the shell knows it
  CallReply reply;
  std::chrono::steady_clock::time_point sent = std::chrono::steady_clock::now();  // see PageCall
};

// True when the name is a command (the call is then answered now or later); false otherwise,
// leaving the call unanswered for the caller.
bool dispatch_command(CommandCall call, const CommandEnv& env, TaskRuntime& runtime);

// Runs one call of a known command by its kind: now, or as a task on the runtime.
void run_command_spec(const CommandSpec& spec, CommandCall call, const CommandEnv& env,
                      TaskRuntime& runtime);

inline std::string internal_fault_message(const std::string& what) {
  return "internal error: " + what;
}

inline std::string command_not_found_message(const std::string& name) {
  return "Command " + name + " not found";
}

}  // namespace phorvex
