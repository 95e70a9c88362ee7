// CommandInput: everything a command body may take, gathered in declaration order: the state it
// uses (the catalog, the Inspector's state, the application's shell, the calling window) and its arguments, each read
// from the argument object under its key and decoded strictly. The argument text is parsed when
// the first argument is read, so a command that takes none never parses what it was sent, however
// large; a record list the command announced before that (`call` announces every spec) is
// decoded element by element during that parse (RecordListDecoder). The first input that cannot
// be had throws Error with the text the page receives:
//   "invalid args `KEY` for command `NAME`: command NAME missing required key KEY"
//   "invalid args `KEY` for command `NAME`: invalid type: ..., expected ..."
// Extra keys are ignored. `call(input, f, specs...)` decodes the specs left to right and calls f.
// Thread-safety: one CommandInput per call, used by the thread that runs the command.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/platform/shell.h"
#include "app/src/commands/command_answer.h"
#include "app/src/commands/command_records.h"
#include "app/src/commands/json_value_reader.h"
#include "app/src/commands/record_list_decoder.h"
#include "app/src/core/pending.h"
#include "app/src/state/app_state.h"

namespace phorvex {

// What the dispatcher hands to every command: the shell and the registered state.
struct CommandEnv {
  Shell& shell;
  AppState& state;
};

// Input specs, in the order a command declares them.
namespace in {
struct Catalog {};
struct Inspector {};
struct App {};
struct Window {};
struct Int { const char* key; };
struct UInt { const char* key; };
struct IntList { const char* key; };
struct Str { const char* key; };
struct StrList { const char* key; };
struct Bool { const char* key; };
struct OptStr { const char* key; };
template <typename R> struct Rec { const char* key; };
template <typename R> struct RecList { const char* key; };
}  // namespace in

class CommandInput {
 public:
  // `args_text` is the call's argument text; it must outlive the input.
  CommandInput(std::string command, const std::string& args_text, const CommandEnv& env,
               std::string window_label);

  const std::string& command() const { return command_; }

  CatalogState& get(in::Catalog) { return env_.state.require_catalog(); }
  InspectorState& get(in::Inspector) { return env_.state.inspector(); }
  Shell& get(in::App) { return env_.shell; }
  const std::string& get(in::Window) { return window_label_; }
  int64_t get(in::Int s);
  uint64_t get(in::UInt s);
  std::vector<int64_t> get(in::IntList s);
  std::string get(in::Str s);
  std::vector<std::string> get(in::StrList s);
  bool get(in::Bool s);
  std::optional<std::string> get(in::OptStr s);
  template <typename R> R get(in::Rec<R> s) {
    return decode(s.key, [](const nlohmann::json& v) { return read_record_value<R>(v); });
  }
  template <typename R> std::vector<R> get(in::RecList<R> s) {
    auto* decoder = streamed_decoder<R>(s.key);
    return decode(s.key, [decoder](const nlohmann::json& v) {
      return decoder != nullptr && decoder->streamed() ? decoder->take() : read_record_list<R>(v);
    });
  }

  // Before the arguments are parsed: a record list is to be decoded while they are.
  template <typename S> void announce(S) {}
  template <typename R> void announce(in::RecList<R> s) {
    if (args_) return;
    streamed_[s.key] = std::make_unique<RecordListDecoder<R>>([this] { return photo_list_bound(); });
  }

 private:
  // The arguments, parsed on first use; throws Error "invalid args for command `NAME`: ..." when
  // the text is not JSON.
  const nlohmann::json& args();
  const nlohmann::json& required(const char* key);
  [[noreturn]] void refuse(const char* key, const std::string& reason);
  PhotoListBound photo_list_bound();
  template <typename R> RecordListDecoder<R>* streamed_decoder(const char* key) {
    auto it = streamed_.find(key);
    return it == streamed_.end() ? nullptr : dynamic_cast<RecordListDecoder<R>*>(it->second.get());
  }
  template <typename F>
  auto decode(const char* key, F&& read) -> decltype(read(std::declval<const nlohmann::json&>())) {
    const nlohmann::json& value = required(key);
    try {
      return read(value);
    } catch (const ValueMismatch& e) {
      refuse(key, e.what());
    }
  }

  std::string command_;
  const std::string& args_text_;
  std::optional<nlohmann::json> args_;
  std::map<std::string, std::unique_ptr<ListElementSink>, std::less<>> streamed_;
  CommandEnv env_;
  std::string window_label_;
};

// A command body's result as an answer: JSON values as they are, JsonText passed through.
inline CommandAnswer to_answer(nlohmann::ordered_json value) { return value; }
inline CommandAnswer to_answer(const nlohmann::json& value) { return nlohmann::ordered_json(value); }
inline CommandAnswer to_answer(JsonText text) { return text; }
inline CommandAnswer to_answer(StreamedAnswer streamed) { return streamed; }
inline CommandAnswer to_answer(std::string text) { return nlohmann::ordered_json(std::move(text)); }
// A pending result answers the call from the work's completion.
template <typename T>
CommandAnswer to_answer(Pending<T> pending) {
  auto shared = std::make_shared<Pending<T>>(std::move(pending));
  return LaterAnswer{[shared](const CallReply& reply) {
    std::move(*shared).start([reply](T value) { reply.ok(to_answer(std::move(value))); },
                             [reply](std::string message) { reply.err(message); });
  }};
}

// Announces `specs`, decodes them in order (braced initialisation runs left to right) and calls f
// with them.
// A body returning nothing answers null.
template <typename F, typename... Specs>
CommandAnswer call(CommandInput& input, F&& f, Specs... specs) {
  (input.announce(specs), ...);
  std::tuple<decltype(input.get(specs))...> inputs{input.get(specs)...};
  using Result = decltype(std::apply(f, std::move(inputs)));
  if constexpr (std::is_void_v<Result>) {
    std::apply(f, std::move(inputs));
    return nlohmann::ordered_json(nullptr);
  } else {
    return to_answer(std::apply(f, std::move(inputs)));
  }
}

}  // namespace phorvex
