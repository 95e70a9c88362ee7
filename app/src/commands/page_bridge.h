// PageBridge: the one entry for every call a page makes, shared by the desktop shell and the
// loopback test server. A call names either one of the application's commands (dispatched by the
// command table) or a shell facility ("shell:dialog.open", "shell:dialog.save",
// "shell:opener.open_url", "shell:opener.open_path", "shell:opener.reveal", "shell:app.version",
// "shell:window.label"), which is checked against the capability of the calling window's label as
// the shell knows it (never a label the page claims).
//
// Every call is answered exactly once, from any thread, with an envelope: {"ok":VALUE} or
// {"err":"MESSAGE"} (MESSAGE is the command's exact error text), through `reply`, or through
// `reply_stream` for a long answer written while it is sent (the catalog snapshot).
// Commands answered at once run on the calling thread (the shell's command thread); task commands
// are started on the TaskRuntime and `handle` returns at once.
// Thread-safety: `handle` may be called from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "app/platform/shell.h"
#include "app/platform/task_runtime.h"
#include "app/src/commands/command_answer.h"
#include "app/src/state/app_state.h"

namespace phorvex {

struct PageCall {
  std::string window_label;  // the calling window, as the shell knows it
  std::string name;          // command name or "shell:..." facility
  std::string args_json;     // one JSON object of camelCase arguments
  std::function<void(std::string envelope_json)> reply;
  // Optional: takes a long answer as a stream while it is written (see CallReply). Without it
  // every answer comes through `reply` whole.
  CallReply::StreamDelivery reply_stream = nullptr;
  // When the page sent it: a command's wait for a catalog locked by another process counts from
  // here, not from when the command's turn came.
  std::chrono::steady_clock::time_point sent = std::chrono::steady_clock::now();
};

class PageBridge {
 public:
  PageBridge(Shell& shell, AppState& state, TaskRuntime& runtime);
  void handle(PageCall call);

 private:
  Shell& shell_;
  AppState& state_;
  TaskRuntime& runtime_;
};

}  // namespace phorvex
