// RunEvent and on_run_event: the run loop's events as the application sees them. Only the event
// that reports files opened with the application does anything: its file URLs become paths that
// go to the Inspector. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/shell.h"
#include "app/src/state/app_state.h"

namespace phorvex {

struct RunEvent {
  enum class Kind { kOpenedUrls, kOther };
  Kind kind = Kind::kOther;
  std::vector<std::string> urls;  // kOpenedUrls: in the order received
};

// The standard file-URL rule: scheme "file", host empty or "localhost", the path percent-decoded.
// nullopt for anything that does not convert.
std::optional<std::string> file_url_to_path(std::string_view url);

// The paths of an opened-files event (URLs that do not convert are dropped), nullopt for every
// other event.
std::optional<std::vector<std::string>> opened_paths(const RunEvent& event);

// Hands the paths of an opened-files event to the Inspector (even an empty list); ignores the rest.
void on_run_event(Shell& shell, AppState& state, const RunEvent& event);

}  // namespace phorvex
