/*
 * Turns a call's argument text into typed values, parsing it on the first keyed read and keeping
 * the result. Typed getters go through decode, which finds the key and turns a mismatch into a
 * refusal naming key and command. Record lists must be announced before that first read to be
 * decoded during the parse.
 */
#include "app/src/commands/command_input.h"

#include "app/src/commands/command_args.h"
#include "app/src/core/error.h"

namespace phorvex {

CommandInput::CommandInput(std::string command, const std::string& args_text, const CommandEnv& env,
                           std::string window_label)
    : command_(std::move(command)),
      args_text_(args_text),
      env_(env),
      window_label_(std::move(window_label)) {}

const nlohmann::json& CommandInput::args() {
  if (!args_) {
    try {
      StreamedLists streamed;
      // The parser borrows these sinks; streamed_ keeps owning them. If the parse throws, args_
      // stays empty and a later read parses again.
      for (const auto& [key, sink] : streamed_) streamed.emplace(key, sink.get());
      args_ = parse_command_args(args_text_, streamed);
    } catch (const Error& e) {
      throw Error("invalid args for command `" + command_ + "`: " + e.what());
    }
  }
  return *args_;
}

PhotoListBound CommandInput::photo_list_bound() {
  // Runs from a list decoder while args() is still parsing, so it must not read an argument.
  return get(in::Catalog{}).db.with([](Db& db) { return phorvex::photo_list_bound(db); });
}

void CommandInput::refuse(const char* key, const std::string& reason) {
  throw Error("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason);
}

const nlohmann::json& CommandInput::required(const char* key) {
  const nlohmann::json& all = args();
  if (all.is_object()) {
    auto it = all.find(key);
    if (it != all.end()) return *it;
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
  const nlohmann::json& all = args();
  // Only an absent key skips the reader; a key holding null still reaches it.
  if (!all.is_object() || !all.contains(s.key)) return std::nullopt;
  return decode(s.key, read_optional_string);
}

}  // namespace phorvex
