// PreviewViewController: one preview of one file. Preparing reads the file on a worker thread of
// its own (the core's inspection, the decoded record, the picture) and hands the result by value
// to the host's main thread through the default GLib main context, where the photo view and the
// metadata panel are filled and the host's completion runs, once, never with an error. Drawing,
// pointer, scrolling and copying come from the host.
// Thread-safety: every member is called on the host's main thread (the one running the default
// GLib main context); the worker touches no view.
#pragma once

#include <cairo.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "quicklook/panel_content.h"
#include "quicklook/panel_view.h"
#include "quicklook/photo_view.h"
#include "quicklook/preview_records.h"

namespace phorvex::preview {

inline constexpr double kDividerWidth = 1;
inline constexpr const char* kPerlMissingMessage = "Phorvex couldn't load the system Perl library";
inline constexpr const char* kUnreadableMessage = "The file couldn't be read";

// What the worker hands over: the picture and either the file's record or the failure.
struct PreparedPreview {
  std::optional<Image> image;
  std::optional<InspectedFile> file;
  ReadError error;
};

// The worker's whole road for one path (ready, inspection, decoding, picture).
PreparedPreview prepare_on_worker(const std::string& path);

class PreviewViewController {
 public:
  explicit PreviewViewController(std::function<void()> redraw);
  ~PreviewViewController();

  // Reads the stored focus preference (the host calls it once, before the first preparation).
  void load_view();
  void prepare_preview_of_file(const std::string& path, std::function<void()> completion);

  void draw(cairo_t* cr, double width, double height);
  enum class Pointer { kPress, kMove, kRelease };
  void pointer(Pointer kind, double x, double y);
  void scroll(double dy);
  std::string copy() const;
  std::string describe(double width, double height);

  // The checkbox's action: shows or hides the box at once and stores the choice.
  void toggle_focus(bool on);

  // Fills the views from a prepared result (the main-thread half of preparing).
  void apply(const std::string& path, PreparedPreview result);

 private:
  void render(const InspectedFile& file);
  void render_error(const std::string& name, const std::string& message);
  void layout_for(double width, double height);
  double panel_left(double width) const { return width - kPanelWidth; }

  std::function<void()> redraw_;
  PhotoView photo_;
  PanelContent content_;
  PanelView panel_;
  bool laid_out_ = false;
  double laid_width_ = 0, laid_height_ = 0;
  std::chrono::steady_clock::time_point last_scroll_{};
  // Shared with preparations in flight, so a result arriving after the controller is gone is
  // dropped instead of reaching freed views.
  std::shared_ptr<PreviewViewController*> self_;
};

}  // namespace phorvex::preview
