// The default window icon: the context's 32 x 32 RGBA image, given to GTK as the icon of every
// window that sets none of its own (the main window, the Inspector, dialogs). Main thread only,
// after GTK is initialised and before the first window is created.
#pragma once

#include "app/context/app_context.h"

namespace phorvex {

// False when the image is not width x height RGBA pixels; no icon is set then.
bool apply_default_window_icon(const WindowIcon& icon);

}  // namespace phorvex
