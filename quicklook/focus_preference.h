// The preview's one stored preference, "showFocusPoint": whether the focus box is drawn. Kept in
// paths::quicklook_defaults_file() as a JSON object; absent, unreadable or not a boolean means
// true. Written through a temporary file and a rename; other keys of the file are kept.
// Thread-safety: called on the host's main thread; concurrent writers race, the last rename wins.
#pragma once

namespace phorvex::preview {

bool read_show_focus_point();
// False when it could not be stored (the preview goes on either way).
bool store_show_focus_point(bool show);

}  // namespace phorvex::preview
