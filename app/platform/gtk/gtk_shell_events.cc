/*
 * Delivers events to web pages by running a small script in each target window. The emit calls
 * build the script on the calling thread and post it; the window is looked up only when the posted
 * work runs, so one that has closed by then is skipped. Scripts for a page still loading wait in
 * the window and are replayed in order.
 */
#include "app/platform/gtk/gtk_shell.h"

#include <nlohmann/json.hpp>

#include "app/platform/gtk/web_window.h"

namespace phorvex {

namespace {

std::string event_script(const std::string& event, const std::string& payload_json) {
  // The event name is quoted as JSON, but the payload goes in as it stands and must already be
  // valid JSON.
  return "window.__phorvexEvent && window.__phorvexEvent(" + nlohmann::json(event).dump() + ", " +
         payload_json + ");";
}

}  // namespace

void GtkShell::evaluate_event(WebWindow* window, const std::string& script) {
  if (!window->page_loaded) {
    window->waiting_events.push_back(script);
    return;
  }
  webkit_web_view_evaluate_javascript(window->view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void GtkShell::page_loaded(WebWindow* window) {
  // Set before the replay, or evaluate_event would queue each script again.
  window->page_loaded = true;
  std::vector<std::string> waiting = std::move(window->waiting_events);
  window->waiting_events.clear();
  for (const std::string& script : waiting) evaluate_event(window, script);
}

void GtkShell::emit_all(const std::string& event, const std::string& payload_json) {
  post_to_main([this, script = event_script(event, payload_json)] {
    for (auto& window : windows_) evaluate_event(window.get(), script);
  });
}

void GtkShell::emit_to(const std::string& label, const std::string& event,
                       const std::string& payload_json) {
  post_to_main([this, label, script = event_script(event, payload_json)] {
    if (WebWindow* window = find(label)) evaluate_event(window, script);
  });
}

void GtkShell::emit_focused(const std::string& event, const std::string& payload_json) {
  post_to_main([this, script = event_script(event, payload_json)] {
    if (WebWindow* window = find(focused_or_main())) evaluate_event(window, script);
  });
}

}  // namespace phorvex
