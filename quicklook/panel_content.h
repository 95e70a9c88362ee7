// The metadata panel's content: the stacked elements (header lines, section titles, label/value
// rows with their separators, notes, the focus-point checkbox, the footer) with the spacing after
// each, built by render() from an inspected file or by render_error() from a failure.
// A plain value; used on the host's main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "quicklook/preview_records.h"

namespace phorvex::preview {

enum class ElementKind {
  kHeaderTitle,
  kHeaderSubtitle,
  kSectionTitle,
  kRow,
  kSeparator,
  kNote,
  kCheckbox,
  kFooter,
};

struct PanelElement {
  ElementKind kind;
  std::string text;   // the label of a row
  std::string value;  // rows only: the value, or the dash
  bool mono = false;
  bool dash = false;  // rows only: the value is the missing-value dash
  double spacing_after = 0;
};

inline constexpr const char* kDash = "\u2014";

class PanelContent {
 public:
  void clear() { elements_.clear(); }
  void header(const std::string& title, const std::optional<std::string>& subtitle);
  void section(const std::string& title);
  // An absent or empty value shows the dash.
  void row(const std::string& label, const std::optional<std::string>& value, bool mono);
  void note(const std::string& text);
  void checkbox();
  void footer(const std::string& text);
  void set_spacing_after_last(double points);

  const std::vector<PanelElement>& elements() const { return elements_; }

 private:
  void append(PanelElement element) { elements_.push_back(std::move(element)); }
  std::vector<PanelElement> elements_;
};

// The file's whole panel.
void render(PanelContent& panel, const InspectedFile& file);
// The error panel: the name and the message.
void render_error(PanelContent& panel, const std::string& name, const std::string& message);

}  // namespace phorvex::preview
