// desktop_entry: what the desktop says about an installed application, read from its desktop
// entry (freedesktop.org Desktop Entry files). Used to show applications by their names.
// Thread-safety: any thread; reads the environment (XDG_DATA_HOME, XDG_DATA_DIRS, the language
// variables) on every call.
#pragma once

#include <optional>
#include <string>

namespace phorvex {

// The display name of an application: the entry's Name in the user's language when the entry
// has one, else its plain Name. `app` is the absolute path of a .desktop file, or a desktop-file
// id ("org.gnome.Loupe", with or without ".desktop") looked up in the applications folders of the
// XDG data folders, the user's first. None when the entry cannot be read or has no Name.
std::optional<std::string> desktop_entry_name(const std::string& app);

}  // namespace phorvex
