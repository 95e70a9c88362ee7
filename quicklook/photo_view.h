// PhotoView: the preview's left-hand side. Draws the image fitted into its area (20 units inset,
// small images enlarged, centred) on the dark base colour, with the camera's focus box over it when
// there is one and it is wanted, or a centred placeholder text when there is no image.
// Used on the host's main thread only.
#pragma once

#include <cairo.h>

#include <optional>
#include <string>

#include "app/src/images/image.h"
#include "quicklook/preview_records.h"

namespace phorvex::preview {

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
};

class PhotoView {
 public:
  PhotoView();
  ~PhotoView();
  PhotoView(const PhotoView&) = delete;
  PhotoView& operator=(const PhotoView&) = delete;

  // None, or an image of no width or height, shows the placeholder.
  void set_image(std::optional<Image> image);
  void set_focus(std::optional<FocusPoint> focus) { focus_ = focus; }
  void set_show_focus(bool show) { show_focus_ = show; }
  void set_placeholder(std::string text) { placeholder_ = std::move(text); }

  bool show_focus() const { return show_focus_; }
  const std::optional<FocusPoint>& focus() const { return focus_; }
  const std::string& placeholder() const { return placeholder_; }
  // The image's pixel size (0 x 0 without one).
  Size image_size() const;

  // Where the image is drawn in a view of `width` x `height`; none when the placeholder shows.
  std::optional<Rect> image_rect(double width, double height) const;
  // The focus box in view coordinates, when it is drawn.
  std::optional<Rect> focus_rect(double width, double height) const;

  void draw(cairo_t* cr, double width, double height) const;

 private:
  cairo_surface_t* surface_ = nullptr;
  Size size_;
  std::optional<FocusPoint> focus_;
  bool show_focus_ = true;
  std::string placeholder_ = "Loading\u2026";
};

}  // namespace phorvex::preview
