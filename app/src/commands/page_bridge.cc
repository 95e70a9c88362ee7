/*
 * Routes each page call by its name: names with the shell prefix go to the facility handler, all
 * others to the command table, and a name the table doesn't take is answered as not found.
 */
#include "app/src/commands/page_bridge.h"

#include "app/src/commands/dispatch_command.h"
#include "app/src/commands/shell_facilities.h"

namespace phorvex {

PageBridge::PageBridge(Shell& shell, AppState& state, TaskRuntime& runtime)
    : shell_(shell), state_(state), runtime_(runtime) {}

void PageBridge::handle(PageCall call) {
  CallReply reply(std::move(call.reply), std::move(call.reply_stream));
  if (call.name.starts_with(kShellCallPrefix)) {
    handle_shell_call(shell_, call.window_label, call.name, call.args_json, std::move(reply));
    return;
  }
  // Copied because `call.name` is moved away below.
  std::string name = call.name;
  CommandCall command{std::move(call.name), std::move(call.args_json), std::move(call.window_label),
                      reply, call.sent};
  if (!dispatch_command(std::move(command), CommandEnv{shell_, state_}, runtime_)) {
    reply.err(command_not_found_message(name));
  }
}

}  // namespace phorvex
