/*
 * Puts a PreviewViewController behind an opaque C handle and forwards each call to it. The handle
 * comes from qvn_ql_controller_new and is valid until qvn_ql_controller_free. A null handle is
 * accepted throughout: the void calls do nothing and the text calls return null. Exceptions end in
 * the function they reach, so a void call gives its caller no sign of a failure.
 */
#include "quicklook/controller_exports.h"

#include "quicklook/preview_controller.h"

using phorvex::preview::PreviewViewController;

struct qvn_ql_controller {
  PreviewViewController view;
};

extern "C" {

qvn_ql_controller* qvn_ql_controller_new(qvn_ql_callback redraw, void* data) {
  try {
    // The lambda keeps the bare data pointer, so what it points to must stay valid as long as the
    // view can ask for a redraw.
    auto* controller = new qvn_ql_controller{PreviewViewController([redraw, data] {
      if (redraw) redraw(data);
    })};
    controller->view.load_view();
    return controller;
  } catch (...) {
    return nullptr;
  }
}

void qvn_ql_controller_free(qvn_ql_controller* controller) {
  try {
    delete controller;
  } catch (...) {
  }
}

void qvn_ql_controller_prepare(qvn_ql_controller* controller, const char* path, qvn_ql_callback done,
                               void* data) {
  if (!controller) return;
  try {
    // A null path goes on as an empty one, so preparation still starts; with a null controller,
    // done never runs.
    controller->view.prepare_preview_of_file(path ? path : "", [done, data] {
      if (done) done(data);
    });
  } catch (...) {
  }
}

void qvn_ql_controller_draw(qvn_ql_controller* controller, cairo_t* cr, double width, double height) {
  if (!controller || !cr) return;
  try {
    controller->view.draw(cr, width, height);
  } catch (...) {
  }
}

void qvn_ql_controller_pointer(qvn_ql_controller* controller, int kind, double x, double y) {
  if (!controller) return;
  try {
    // A kind that is neither press nor move counts as a release, unknown values included.
    auto pointer = kind == QVN_QL_POINTER_PRESS  ? PreviewViewController::Pointer::kPress
                   : kind == QVN_QL_POINTER_MOVE ? PreviewViewController::Pointer::kMove
                                                 : PreviewViewController::Pointer::kRelease;
    controller->view.pointer(pointer, x, y);
  } catch (...) {
  }
}

void qvn_ql_controller_scroll(qvn_ql_controller* controller, double dy) {
  if (!controller) return;
  try {
    controller->view.scroll(dy);
  } catch (...) {
  }
}

char* qvn_ql_controller_copy(qvn_ql_controller* controller) {
  if (!controller) return nullptr;
  try {
    return phorvex::quicklook::into_c_string(controller->view.copy());
  } catch (...) {
    return nullptr;
  }
}

char* qvn_ql_controller_describe(qvn_ql_controller* controller, double width, double height) {
  if (!controller) return nullptr;
  try {
    return phorvex::quicklook::into_c_string(controller->view.describe(width, height));
  } catch (...) {
    return nullptr;
  }
}

}  // extern "C"
