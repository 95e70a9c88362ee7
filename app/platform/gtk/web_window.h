// GtkShell::WebWindow: one labelled window of the GTK shell with its web view, the menu bar above
// it and the files of the drag it started; and post_to_main, through which the shell's pieces hand
// work to the main thread. Thread-safety: a WebWindow is touched on the main thread only;
// post_to_main may be called from any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/platform/gtk/gtk_shell.h"

namespace phorvex {

struct GtkShell::WebWindow {
  GtkShell* shell;
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  GtkWidget* box = nullptr;       // menu bar above the web view
  GtkWidget* menu_bar = nullptr;
  // The view's content manager (a reference of our own): its message handlers are unregistered
  // and its signals disconnected when the window goes, so no late message reaches a freed window.
  WebKitUserContentManager* content = nullptr;
  std::vector<std::string> drag_uris;
  // Events for a page that has not finished loading wait here, in order.
  bool page_loaded = false;
  std::vector<std::string> waiting_events;
};

// Posts `work` to the default main context; it runs on the main thread (at once when already
// there and the loop is not busy elsewhere).
void post_to_main(std::function<void()> work);

}  // namespace phorvex
