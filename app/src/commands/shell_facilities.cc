/*
 * Answers the page's calls for dialogs, link and file opening, the version and the window label. A
 * call passes two capability checks, for the window and then for the facility, before a chain of
 * name comparisons picks the code that serves it. Options are pulled from the argument text on
 * demand, and a bad one is thrown as an Error that the entry point turns into an error reply.
 * Dialog handlers read all their options first, then hand the shell a callback that holds its own
 * copy of the reply, because the answer comes after the handler has returned.
 */
#include "app/src/commands/shell_facilities.h"

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/context/app_identity.h"
#include "app/context/capability.h"
#include "app/src/commands/command_args.h"
#include "app/src/commands/json_value_reader.h"
#include "app/src/core/error.h"
#include "app/src/core/utf8.h"

namespace phorvex {
namespace {

using nlohmann::json;

json parse_args(const std::string& args_json) {
  try {
    return parse_command_args(args_json);
  } catch (const Error& e) {
    // Text that doesn't parse fails the call as a whole; a value of the wrong type is reported by
    // `read` instead, which names its key.
    throw Error("invalid args: " + std::string(e.what()));
  }
}

// Options of the dialogs are all optional: a missing key or null takes the default. The argument
// text is parsed when the first option is read, so a facility that reads none never parses what
// it was sent.
class OptionReader {
 public:
  // Keeps references, not copies, so both strings must outlive the reader. The dialog callbacks
  // therefore capture plain values and never the reader.
  OptionReader(const std::string& name, const std::string& args_json)
      : name_(name), args_json_(args_json) {}

  // The result type is whatever `reader` returns for a JSON value, and `fallback` must convert to
  // it. Arguments that aren't an object, such as `[]`, count as having no options.
  template <typename F>
  auto read(const char* key, F&& reader, decltype(reader(json())) fallback) {
    const json& all = args();
    if (!all.is_object()) return fallback;
    auto it = all.find(key);
    if (it == all.end() || it->is_null()) return fallback;
    try {
      // Only a ValueMismatch is reworded here, so the readers need not know which key or command
      // they serve.
      return reader(*it);
    } catch (const ValueMismatch& e) {
      throw Error("invalid args `" + std::string(key) + "` for command `" + name_ + "`: " + e.what());
    }
  }

  std::string text(const char* key) { return read(key, read_string, std::string()); }
  bool flag(const char* key) { return read(key, read_bool, false); }

  std::vector<DialogFilter> filters() {
    // A mismatch thrown inside this lambda is caught by `read` and reported under `filters`; one
    // bad item refuses the whole list. A filter may leave out either key and then keeps the
    // field's default.
    return read("filters", [](const json& list) {
      if (!list.is_array()) throw ValueMismatch("invalid type: " + describe_json_value(list) + ", expected a sequence");
      std::vector<DialogFilter> out;
      for (const json& item : list) {
        if (!item.is_object()) throw ValueMismatch("invalid type: " + describe_json_value(item) + ", expected a filter record");
        DialogFilter filter;
        if (auto n = item.find("name"); n != item.end()) filter.name = read_string(*n);
        if (auto e = item.find("extensions"); e != item.end()) filter.extensions = read_string_list(*e);
        out.push_back(std::move(filter));
      }
      return out;
    }, std::vector<DialogFilter>());
  }

  // Unlike `read`, refuses an absent key, and arguments that aren't an object count as lacking it.
  std::string required_text(const char* key) {
    const json& all = args();
    if (!all.is_object() || !all.contains(key)) {
      throw Error("invalid args `" + std::string(key) + "` for command `" + name_ + "`: command " +
                  name_ + " missing required key " + key);
    }
    return read(key, read_string, std::string());
  }

 private:
  const json& args() {
    // Parsed once and kept, so later options are looked up in the same value.
    if (!args_) args_ = parse_args(args_json_);
    return *args_;
  }

  const std::string& name_;
  const std::string& args_json_;
  std::optional<json> args_;
};

// An error text means failure; no text means success, answered as null.
void answer_opener_result(const CallReply& reply, const std::optional<std::string>& error) {
  if (error) {
    reply.err(*error);
  } else {
    reply.ok(nlohmann::ordered_json(nullptr));
  }
}

// The page asks for an application the way it would pick one on the desktop it was first written
// for: one file with the filter "app". Here applications are chosen from the desktop's own list.
bool asks_for_application(const OpenDialogOptions& o) {
  // `{"filters":[{"extensions":["app"]}]}` matches, whatever the filter's name; adding
  // `"multiple":true` or a second extension makes it an ordinary file dialog.
  return !o.directory && !o.multiple && o.filters.size() == 1 &&
         o.filters.front().extensions == std::vector<std::string>{"app"};
}

void open_dialog(Shell& shell, OptionReader& options, CallReply reply) {
  OpenDialogOptions o;
  o.directory = options.flag("directory");
  o.multiple = options.flag("multiple");
  o.title = options.text("title");
  o.default_path = options.text("defaultPath");
  o.filters = options.filters();
  // Copied out because the callback needs it after `o` is gone.
  bool multiple = o.multiple;
  if (asks_for_application(o)) {
    return shell.choose_application([reply](std::optional<std::string> app) {
      reply.ok(app ? nlohmann::ordered_json(*app) : nlohmann::ordered_json(nullptr));
    });
  }
  shell.open_dialog(o, [reply, multiple](std::optional<std::vector<std::string>> paths) {
    // A cancelled dialog and an empty choice both answer null, which also guarantees that
    // `front()` below has an element.
    if (!paths || paths->empty()) return reply.ok(nlohmann::ordered_json(nullptr));
    for (const std::string& path : *paths) {
      // JSON strings must be UTF-8, so a single path that isn't refuses the whole selection.
      if (!is_valid_utf8(path)) return reply.err(kPathNotUtf8);
    }
    // The shape follows the option, not the count: one chosen file answers `["/a.jpg"]` with
    // `multiple` and `"/a.jpg"` without.
    if (multiple) return reply.ok(nlohmann::ordered_json(*paths));
    reply.ok(nlohmann::ordered_json(paths->front()));
  });
}

void save_dialog(Shell& shell, OptionReader& options, CallReply reply) {
  SaveDialogOptions o;
  o.title = options.text("title");
  o.default_path = options.text("defaultPath");
  o.filters = options.filters();
  shell.save_dialog(o, [reply](std::optional<std::string> path) {
    if (!path) return reply.ok(nlohmann::ordered_json(nullptr));
    if (!is_valid_utf8(*path)) return reply.err(kPathNotUtf8);
    reply.ok(nlohmann::ordered_json(*path));
  });
}

void message_dialog(Shell& shell, OptionReader& options, CallReply reply) {
  MessageDialogOptions o;
  o.confirm = options.flag("confirm");
  o.title = options.text("title");
  o.message = options.text("message");
  shell.message_dialog(o, [reply](bool ok) { reply.ok(nlohmann::ordered_json(ok)); });
}

// Checks no capability itself, so it must only be reached through `handle_shell_call`.
void run_facility(Shell& shell, const std::string& window_label, const std::string& name,
                  std::string_view facility, const std::string& args_json,
                  const CallReply& reply) {
  OptionReader options(name, args_json);
  if (facility == "app.version") return reply.ok(nlohmann::ordered_json(kAppVersion));
  if (facility == "window.label") return reply.ok(nlohmann::ordered_json(window_label));
  if (facility == "dialog.open") return open_dialog(shell, options, reply);
  if (facility == "dialog.save") return save_dialog(shell, options, reply);
  if (facility == "dialog.message") return message_dialog(shell, options, reply);
  if (facility == "opener.open_url") {
    std::string url = options.required_text("url");
    // Both refusals come before the shell is asked, and reach the page as error replies.
    if (!opener_url_in_scope(url)) {
      throw Error("Not allowed to open " + url +
                  ": only mailto:, tel:, http:// and https:// addresses can be opened");
    }
    if (mailto_attaches_file(url)) {
      throw Error("Not allowed to open " + url + ": a mail link can't attach files");
    }
    return answer_opener_result(reply, shell.open_url(url));
  }
  if (facility == "opener.open_path") {
    std::string path = options.required_text("path");
    std::string app = options.text("with");
    return answer_opener_result(reply, shell.open_path_with(path, app));
  }
  if (facility == "opener.reveal") {
    return answer_opener_result(reply, shell.reveal_path(options.required_text("path")));
  }
  reply.err("Command " + name + " not found");
}

}  // namespace

void handle_shell_call(Shell& shell, const std::string& window_label, const std::string& name,
                       const std::string& args_json, CallReply reply) {
  // `shell:dialog.open` becomes `dialog.open`. The name must start with the prefix, which isn't
  // checked here. The result is a view into `name`.
  std::string_view facility = std::string_view(name).substr(kShellCallPrefix.size());
  if (!capability_covers_window(window_label)) {
    return reply.err("Window \"" + window_label + "\" is not allowed to call " + name);
  }
  if (!capability_allows(window_label, facility)) {
    // Same words as for an unknown facility, so the page can't tell a withheld one from one that
    // doesn't exist.
    return reply.err("Command " + name + " not found");
  }
  // Covers only what is thrown before the handler returns; a dialog callback that runs later must
  // report its failures through `reply`.
  try {
    run_facility(shell, window_label, name, facility, args_json, reply);
  } catch (const Error& e) {
    reply.err(e.what());
  }
}

}  // namespace phorvex
