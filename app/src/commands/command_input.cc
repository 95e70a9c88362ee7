#include "app/src/commands/command_input.h"

#include "app/src/core/error.h"

namespace phorvex {

CommandInput::CommandInput(std::string command, const nlohmann::json& args, const CommandEnv& env,
                           std::string window_label)
    : command_(std::move(command)), args_(args), env_(env), window_label_(std::move(window_label)) {}

void CommandInput::refuse(const char* key, const std::string& reason) {
  throw Error("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason);
}

const nlohmann::json& CommandInput::required(const char* key) {
  if (args_.is_object()) {
    auto it = args_.find(key);
    if (it != args_.end()) return *it;
  }
  refuse(key, "command " + command_ + " missing required key " + key);
}

int64_t CommandInput::get(in::Int s) { return decode(s.key, read_integer); }
uint64_t CommandInput::get(in::UInt s) { return decode(s.key, read_unsigned); }
std::vector<int64_t> CommandInput::get(in::IntList s) { return decode(s.key, read_integer_list); }
std::string CommandInput::get(in::Str s) { return decode(s.key, read_string); }
std::vector<std::string> CommandInput::get(in::StrList s) { return decode(s.key, read_string_list); }
bool CommandInput::get(in::Bool s) { return decode(s.key, read_bool); }

std::optional<std::string> CommandInput::get(in::OptStr s) {
  if (!args_.is_object() || !args_.contains(s.key)) return std::nullopt;
  return decode(s.key, read_optional_string);
}

}  // namespace phorvex
