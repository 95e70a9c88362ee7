// The command table: every command the page can call, by exact name, with its kind (answered at
// once on the delivering thread, or started as a task on the runtime) and its arm, which gathers
// the command's inputs in declaration order and runs its body.
// Thread-safety: the table is built once and read-only afterwards.
#pragma once

#include <string_view>
#include <vector>

#include "app/src/commands/command_input.h"

namespace phorvex {

enum class CommandKind { kAtOnce, kTask };

struct CommandSpec {
  std::string_view name;
  CommandKind kind;
  CommandAnswer (*run)(CommandInput& input);
};

// All commands, in the order of the table.
const std::vector<CommandSpec>& command_table();

// The command with exactly this name (byte for byte), or nullptr.
const CommandSpec* find_command(std::string_view name);

}  // namespace phorvex
