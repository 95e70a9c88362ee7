// The argument records that commands take from the page (objects inside the argument object),
// with their camelCase keys. Each is owned by the module whose commands use it; decoded by
// CommandInput; plain values.
#pragma once

#include "app/src/contact_sheet/contact_sheet_photo_input.h"
#include "app/src/editing/edit_records.h"
