/*
 * Carries a preview from reading to screen and passes the host's input on to the views.
 * prepare_preview_of_file starts a worker that runs prepare_on_worker; deliver then gives the
 * result to apply, which fills the photo and the panel and marks the layout stale. draw and
 * describe bring the layout up to date through layout_for, and pointer input is ignored until that
 * has happened. The photo view holds the focus setting, and the panel's checkbox is kept equal to
 * it.
 */
#include "quicklook/preview_controller.h"

#include <glib.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "quicklook/core/exports.h"
#include "quicklook/focus_preference.h"
#include "quicklook/format.h"
#include "quicklook/palette.h"
#include "quicklook/preview_reader.h"

namespace phorvex::preview {
namespace {

constexpr auto kScrollIndicatorShown = std::chrono::milliseconds(1200);

std::string last_component(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  // A path ending in a slash has an empty filename, so the whole path is shown instead.
  return name.empty() ? path : name;
}

std::string rect_text(const Rect& r) {
  return format::number(r.x, 3) + "," + format::number(r.y, 3) + "," + format::number(r.w, 3) + "," +
         format::number(r.h, 3);
}

// The worker's result on its way to the main thread.
struct Handover {
  std::weak_ptr<PreviewViewController*> controller;
  std::string path;
  PreparedPreview result;
  std::function<void()> completion;
};

gboolean deliver(gpointer data) {
  auto* hand = static_cast<Handover*>(data);
  // The lock fails once the controller and its slot are gone, and the slot holds null once
  // destruction has begun. In both cases the result is dropped and the completion isn't called.
  if (std::shared_ptr<PreviewViewController*> alive = hand->controller.lock(); alive && *alive) {
    (*alive)->apply(hand->path, std::move(hand->result));
    if (hand->completion) hand->completion();
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

PreparedPreview prepare_on_worker(const std::string& path) {
  PreparedPreview out;
  // Starts with the general message, so a path that sets nothing more exact still has one. apply
  // looks at the error only when there is no file record.
  out.error.message = kUnreadableMessage;
  std::optional<int64_t> orientation;
  try {
    if (!Reader::ready()) {
      out.error.message = kPerlMissingMessage;
    } else if (char* text = qvn_ql_inspect(path.c_str())) {
      std::optional<InspectResult> decoded = decode_inspect_result(text);
      qvn_ql_free_string(text);
      if (decoded && decoded->file) {
        out.file = std::move(decoded->file);
        orientation = out.file->orientation;
      } else if (decoded && decoded->error) {
        out.error.message = *decoded->error;
      }
    }
    // Runs even when the inspection gave no record, so a picture can appear beside an error;
    // orientation is then empty and the reader goes straight to its fallback. If this throws, the
    // record already stored in `out` is still returned.
    out.image = Reader::decode_preview(path, orientation);
  } catch (const std::exception&) {
    // Whatever went wrong shows as the file not being readable.
  }
  return out;
}

PreviewViewController::PreviewViewController(std::function<void()> redraw)
    : redraw_(std::move(redraw)), self_(std::make_shared<PreviewViewController*>(this)) {}

// Clears the shared slot first, so a delivery that still finds it sees null rather than a dying
// controller.
PreviewViewController::~PreviewViewController() { *self_ = nullptr; }

void PreviewViewController::load_view() {
  photo_.set_show_focus(read_show_focus_point());
  panel_.set_checkbox(photo_.show_focus());
  if (redraw_) redraw_();
}

void PreviewViewController::prepare_preview_of_file(const std::string& path,
                                                    std::function<void()> completion) {
  // The worker holds only a weak reference to the slot and never looks through it; that is left to
  // deliver.
  std::weak_ptr<PreviewViewController*> controller = self_;
  std::thread([controller, path, completion = std::move(completion)]() mutable {
    auto* hand = new Handover{controller, path, prepare_on_worker(path), std::move(completion)};
    // The null context is GLib's default one. deliver asks to be removed after a single run, and
    // the notify function frees the handover whether or not the result was used.
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, deliver, hand,
                               [](gpointer data) { delete static_cast<Handover*>(data); });
  }).detach();
}

void PreviewViewController::apply(const std::string& path, PreparedPreview result) {
  photo_.set_image(std::move(result.image));
  photo_.set_focus(result.file ? result.file->maker_notes.focus : std::nullopt);
  // Replaces the initial loading text, so a result without a picture no longer looks as if it were
  // on its way.
  photo_.set_placeholder("No preview");
  if (result.file) render(*result.file);
  else render_error(last_component(path), result.error.message);
  if (redraw_) redraw_();
}

void PreviewViewController::render(const InspectedFile& file) {
  // The qualifier is needed because the member of the same name hides the free function.
  preview::render(content_, file);
  panel_.set_content(content_, photo_.show_focus());
  // New content at an unchanged view size would otherwise keep the old layout.
  laid_out_ = false;
}

void PreviewViewController::render_error(const std::string& name, const std::string& message) {
  preview::render_error(content_, name, message);
  panel_.set_content(content_, photo_.show_focus());
  laid_out_ = false;
}

void PreviewViewController::layout_for(double width, double height) {
  // The panel's layout needs only the height, but the width is remembered too: pointer uses it to
  // find the panel's left edge.
  if (laid_out_ && width == laid_width_ && height == laid_height_) return;
  panel_.layout(height);
  laid_out_ = true;
  laid_width_ = width;
  laid_height_ = height;
}

void PreviewViewController::draw(cairo_t* cr, double width, double height) {
  layout_for(width, height);
  // The panel has a fixed width and the photo gets the rest. In a view narrower than panel and
  // divider this is 0, so the photo view has no room for an image. describe must use the same sum
  // to report what is drawn.
  double photo_width = std::max(0.0, panel_left(width) - kDividerWidth);
  cairo_save(cr);
  cairo_set_source_rgb(cr, Palette::base.red(), Palette::base.green(), Palette::base.blue());
  cairo_paint(cr);
  cairo_rectangle(cr, 0, 0, photo_width, height);
  // Keeps the photo side, its placeholder text included, from spilling into the panel when space
  // is short.
  cairo_clip(cr);
  photo_.draw(cr, photo_width, height);
  cairo_restore(cr);

  cairo_save(cr);
  cairo_set_source_rgb(cr, Palette::border_soft.red(), Palette::border_soft.green(), Palette::border_soft.blue());
  cairo_rectangle(cr, photo_width, 0, kDividerWidth, height);
  cairo_fill(cr);
  cairo_translate(cr, panel_left(width), 0);
  // Judged anew on each draw: 500 ms after the last scroll the indicator shows, at 1200 ms it
  // doesn't.
  bool scrolling = std::chrono::steady_clock::now() - last_scroll_ < kScrollIndicatorShown;
  panel_.draw(cr, height, scrolling);
  cairo_restore(cr);
}

void PreviewViewController::pointer(Pointer kind, double x, double y) {
  if (!laid_out_) return;
  double px = x - panel_left(laid_width_);
  auto panel_kind = kind == Pointer::kPress  ? PanelView::Pointer::kPress
                    : kind == Pointer::kMove ? PanelView::Pointer::kMove
                                             : PanelView::Pointer::kRelease;
  // Only presses are held back over the photo. Moves and releases go through with a negative px,
  // so a drag begun in the panel can continue and end outside it.
  if (kind == Pointer::kPress && px < 0) return;
  // True from the panel means the checkbox was triggered, so the current setting is flipped.
  if (panel_.pointer(panel_kind, px, y)) toggle_focus(!photo_.show_focus());
  if (redraw_) redraw_();
}

void PreviewViewController::scroll(double dy) {
  panel_.scroll_by(dy);
  last_scroll_ = std::chrono::steady_clock::now();
  if (redraw_) redraw_();
}

std::string PreviewViewController::copy() const { return panel_.selected_text(); }

void PreviewViewController::toggle_focus(bool on) {
  // Both views change before the choice is stored, and the store's result isn't used, so what is
  // shown doesn't depend on the write.
  photo_.set_show_focus(on);
  panel_.set_checkbox(on);
  store_show_focus_point(on);
  if (redraw_) redraw_();
}

// Gives tab-separated lines for the view, the photo and the panel, then the panel's own
// description. It lays out first, so it works before any draw; the photo's rectangles are in view
// coordinates because the photo side starts at 0.
std::string PreviewViewController::describe(double width, double height) {
  layout_for(width, height);
  double photo_width = std::max(0.0, panel_left(width) - kDividerWidth);
  std::ostringstream out;
  out << "view\t" << format::number(width, 3) << "x" << format::number(height, 3) << '\n';
  if (std::optional<Rect> rect = photo_.image_rect(photo_width, height)) {
    Size size = photo_.image_size();
    out << "photo\timage=" << size.width << "x" << size.height << "\trect=" << rect_text(*rect);
    std::optional<Rect> box = photo_.focus_rect(photo_width, height);
    out << "\tfocus=" << (box ? rect_text(*box) : "none") << '\n';
  } else {
    out << "photo\tplaceholder=" << photo_.placeholder() << '\n';
  }
  out << "panel\tx=" << format::number(panel_left(width), 3) << "\tscroll=" << format::number(panel_.scroll(), 3)
      << '\n';
  out << panel_.describe();
  return out.str();
}

}  // namespace phorvex::preview
