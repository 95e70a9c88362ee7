/*
 * Turns an opened-files event into local paths and passes them to the Inspector. on_run_event
 * takes its list from opened_paths, which runs each URL through file_url_to_path. An outer nullopt
 * means another kind of event and ends the work there.
 */
#include "app/src/startup/run_event.h"

#include "app/platform/asset_scope.h"
#include "app/src/inspector/open_in_inspector.h"

namespace phorvex {

namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Folds ASCII letters only, independent of the locale; UTF-8 bytes compare as they are.
    char x = a[i] >= 'A' && a[i] <= 'Z' ? a[i] + 32 : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? b[i] + 32 : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> file_url_to_path(std::string_view url) {
  constexpr std::string_view kScheme = "file://";
  if (url.size() < kScheme.size() || !equals_ignoring_case(url.substr(0, kScheme.size()), kScheme)) {
    return std::nullopt;
  }
  std::string_view rest = url.substr(kScheme.size());
  // Cut before decoding, so an encoded "%23" stays in the file name while a bare "#" ends it.
  size_t end = rest.find_first_of("?#");
  if (end != std::string_view::npos) rest = rest.substr(0, end);
  size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view host = rest.substr(0, slash);
  if (!host.empty() && !equals_ignoring_case(host, "localhost")) return std::nullopt;
  // The slash is kept, so "localhost/x.jpg" gives the absolute path "/x.jpg".
  return percent_decode(rest.substr(slash));
}

std::optional<std::vector<std::string>> opened_paths(const RunEvent& event) {
  if (event.kind != RunEvent::Kind::kOpenedUrls) return std::nullopt;
  std::vector<std::string> paths;
  for (const std::string& url : event.urls) {
    if (auto path = file_url_to_path(url)) paths.push_back(std::move(*path));
  }
  return paths;
}

void on_run_event(Shell& shell, AppState& state, const RunEvent& event) {
  if (auto paths = opened_paths(event)) open_in_inspector(shell, state.inspector(), *paths);
}

}  // namespace phorvex
