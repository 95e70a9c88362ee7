#include "app/src/commands/dispatch_command.h"

#include <exception>
#include <iostream>

#include "app/src/commands/command_table.h"
#include "app/src/core/error.h"
#include "app/src/core/command_clock.h"

namespace phorvex {
namespace {

// An exception that is not an Error is a fault inside the command (out of memory, a system or
// JSON library error). The process goes on: the call fails with one message, and a catalog or
// trash lock held at the throw has already been poisoned by its PoisonMutex.
void answer_fault(const CommandCall& call, const char* what) {
  std::cerr << "internal fault in command " << call.name << ": " << what << std::endl;
  call.reply.err(internal_fault_message(what));
}

void run_command(const CommandSpec& spec, const CommandCall& call, const CommandEnv& env) {
  const CommandClock clock(call.sent);
  try {
    // The arguments are parsed by the first one the command reads.
    CommandInput input(call.name, call.args_json, env, call.window_label);
    CommandAnswer answer = spec.run(input);
    if (const auto* later = std::get_if<LaterAnswer>(&answer)) {
      later->start(call.reply);
    } else if (const auto* streamed = std::get_if<StreamedAnswer>(&answer)) {
      call.reply.stream(*streamed);
    } else {
      call.reply.ok(std::move(answer));
    }
  } catch (const Error& e) {
    call.reply.err(e.what());
  } catch (const std::exception& e) {
    answer_fault(call, e.what());
  } catch (...) {
    answer_fault(call, "unknown exception");
  }
}

}  // namespace

bool dispatch_command(CommandCall call, const CommandEnv& env, TaskRuntime& runtime) {
  const CommandSpec* spec = find_command(call.name);
  if (spec == nullptr) return false;
  run_command_spec(*spec, std::move(call), env, runtime);
  return true;
}

void run_command_spec(const CommandSpec& spec, CommandCall call, const CommandEnv& env,
                      TaskRuntime& runtime) {
  if (spec.kind == CommandKind::kAtOnce && call.args_json.size() <= kLongestArgumentsAtOnce) {
    run_command(spec, call, env);
  } else {
    runtime.spawn([spec, call = std::move(call), env] { run_command(spec, call, env); });
  }
}

}  // namespace phorvex
