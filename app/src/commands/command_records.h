// The argument records that commands take from the page (objects inside the argument object),
// with their camelCase keys. Each is owned by the module whose commands use it; decoded by
// CommandInput; plain values. Records that name a photo say, beside their command, how a list of
// them folds repeats (listed_photo, fold_repeat).
#pragma once

#include "app/src/contact_sheet/contact_sheet_command.h"
#include "app/src/contact_sheet/contact_sheet_photo_input.h"
#include "app/src/editing/edit_records.h"
#include "app/src/editing/rename_photos.h"
#include "app/src/editing/restore_values.h"
