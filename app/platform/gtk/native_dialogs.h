// Native open and save dialogs (GtkFileChooserNative) and message dialogs (GtkMessageDialog),
// non-blocking: `done` runs once on the main thread with the chosen path(s), or nullopt when
// cancelled; a message dialog's with true for OK. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/shell.h"

namespace phorvex {

void show_open_dialog(GtkWindow* parent, const OpenDialogOptions& options,
                      std::function<void(std::optional<std::vector<std::string>>)> done);
// GTK's application chooser for image files, every installed application reachable; `done` gets
// the chosen application's .desktop file path, nullopt when cancelled or when it has none.
void show_application_chooser(GtkWindow* parent,
                              std::function<void(std::optional<std::string>)> done);
void show_save_dialog(GtkWindow* parent, const SaveDialogOptions& options,
                      std::function<void(std::optional<std::string>)> done);
void show_message_dialog(GtkWindow* parent, const MessageDialogOptions& options,
                         std::function<void(bool)> done);

}  // namespace phorvex
