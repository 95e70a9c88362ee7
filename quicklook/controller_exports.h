// The preview plug-in's controller as C functions, for the host program that shows a preview (our
// stand-in for the desktop's preview loader). A controller shows one file at a time; everything
// runs on the host's main thread, the one that runs the default GLib main context. Texts handed
// out are freed with qvn_ql_free_string. No exception crosses this boundary.
#pragma once

#include <cairo.h>

#include "quicklook/core/exports.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qvn_ql_controller qvn_ql_controller;
typedef void (*qvn_ql_callback)(void* data);

enum { QVN_QL_POINTER_PRESS = 0, QVN_QL_POINTER_MOVE = 1, QVN_QL_POINTER_RELEASE = 2 };

// `redraw` runs whenever the view wants drawing again; null when the controller can't be made.
QVN_QL_EXPORT qvn_ql_controller* qvn_ql_controller_new(qvn_ql_callback redraw, void* data);
QVN_QL_EXPORT void qvn_ql_controller_free(qvn_ql_controller* controller);
// Reads `path` in the background; `done` runs once on the main thread after the views are filled.
QVN_QL_EXPORT void qvn_ql_controller_prepare(qvn_ql_controller* controller, const char* path,
                                             qvn_ql_callback done, void* data);
QVN_QL_EXPORT void qvn_ql_controller_draw(qvn_ql_controller* controller, cairo_t* cr, double width,
                                          double height);
QVN_QL_EXPORT void qvn_ql_controller_pointer(qvn_ql_controller* controller, int kind, double x, double y);
QVN_QL_EXPORT void qvn_ql_controller_scroll(qvn_ql_controller* controller, double dy);
// The selected text, "" when none.
QVN_QL_EXPORT char* qvn_ql_controller_copy(qvn_ql_controller* controller);
// Every element of the view with its kind, text, mono flag and frame, one a line.
QVN_QL_EXPORT char* qvn_ql_controller_describe(qvn_ql_controller* controller, double width, double height);

#ifdef __cplusplus
}
#endif
