// The shell facilities a page calls like commands ("shell:dialog.open", "shell:dialog.save",
// "shell:dialog.message" (answers true for OK; with "confirm" true it offers Cancel too),
// "shell:opener.open_url", "shell:opener.open_path", "shell:opener.reveal", "shell:app.version",
// "shell:window.label"), each checked against the capability for the calling window's label as
// the shell knows it. Dialogs answer later, from the shell's callback; the rest answer at once.
// Thread-safety: safe from any thread; the Shell posts GUI work to its main thread itself.
#pragma once

#include <string>
#include <string_view>

#include "app/platform/shell.h"
#include "app/src/commands/command_answer.h"

namespace phorvex {

inline constexpr std::string_view kShellCallPrefix = "shell:";

// Answers one "shell:..." call through `reply`, exactly once.
void handle_shell_call(Shell& shell, const std::string& window_label, const std::string& name,
                       const std::string& args_json, CallReply reply);

}  // namespace phorvex
