// The argument text of a page call decoded as JSON. Paths reach the page from the file system,
// whose names need not be UTF-8; such a path comes back either with its raw bytes or, after a
// trip through the page's strings, with an unpaired UTF-16 surrogate escaped ("\udcff"). Both are
// refused with words that name the argument holding such text, rather than as text that is not
// JSON.
// Pure functions; thread-safe.
#pragma once

#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "app/platform/user_messages.h"
#include "app/src/commands/list_element_sink.h"

namespace phorvex {

inline constexpr const char* kArgsNotJson = "the arguments are not JSON";

// The arguments; an empty or all-blank text is an empty object. Throws Error with the words of
// argument_not_utf8_message (user_messages.h) naming the argument, or kArgsNotJson, which callers
// put after their own "invalid args" prefix.
nlohmann::json parse_command_args(const std::string& text);

// The argument keys whose list values are handed to a sink element by element.
using StreamedLists = std::map<std::string, ListElementSink*, std::less<>>;

// As above, but a list under a key of `streamed` (a key of the argument object itself) is handed
// to its sink as it is parsed and holds null in the object answered. Its sink is told when the
// key's value is not a list after all. A sink that throws ends the parse with its exception.
nlohmann::json parse_command_args(const std::string& text, const StreamedLists& streamed);

}  // namespace phorvex
