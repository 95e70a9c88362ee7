/*
 * Puts the shell's four dialog requests onto the main thread, where each goes to its native dialog
 * function with the front window looked up as parent. The caller gets control back before the user
 * has answered; the answer arrives through `done`.
 */
#include "app/platform/gtk/gtk_shell.h"

#include "app/platform/gtk/native_dialogs.h"
#include "app/platform/gtk/web_window.h"

namespace phorvex {

void GtkShell::open_dialog(const OpenDialogOptions& options,
                           std::function<void(std::optional<std::vector<std::string>>)> done) {
  // The options are captured by value, since the caller's object may be gone when this runs.
  post_to_main([this, options, done = std::move(done)]() mutable {
    show_open_dialog(front_window(), options, std::move(done));
  });
}

void GtkShell::choose_application(std::function<void(std::optional<std::string>)> done) {
  post_to_main([this, done = std::move(done)]() mutable {
    show_application_chooser(front_window(), std::move(done));
  });
}

void GtkShell::save_dialog(const SaveDialogOptions& options,
                           std::function<void(std::optional<std::string>)> done) {
  post_to_main([this, options, done = std::move(done)]() mutable {
    show_save_dialog(front_window(), options, std::move(done));
  });
}

void GtkShell::message_dialog(const MessageDialogOptions& options, std::function<void(bool)> done) {
  post_to_main([this, options, done = std::move(done)]() mutable {
    show_message_dialog(front_window(), options, std::move(done));
  });
}

}  // namespace phorvex
