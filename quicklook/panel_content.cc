/*
 * Turns an inspected file, or an error message, into the flat, ordered list of elements that makes
 * up the preview's panel. render empties the panel, adds the header and then runs one helper per
 * section; the helpers add to the same panel through its public methods. Each element carries the
 * gap below it, and later calls may rewrite the gap of whichever element is last, so the order of
 * calls decides the spacing as well as the sequence.
 */
#include "quicklook/panel_content.h"

#include <algorithm>

#include "quicklook/format.h"
#include "quicklook/platform_words.h"

namespace phorvex::preview {
namespace {

// Changes ASCII letters only, whatever the locale. The bytes of other UTF-8 characters pass
// through untouched, so an accented letter keeps its case.
std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Applies f only when there is a value; a missing one stays missing, which row then shows as a
// dash.
template <typename T, typename F>
std::optional<std::string> map(const std::optional<T>& value, F f) {
  if (!value) return std::nullopt;
  return f(*value);
}

bool present_text(const std::optional<std::string>& text) { return text && !text->empty(); }

void camera_and_lens(PanelContent& panel, const InspectedFile& f) {
  panel.section("CAMERA & LENS");
  panel.row("Camera", format::camera(f), true);
  panel.row("Lens", f.lens, true);
  panel.row("Focal length", map(f.focal_length, [](double v) { return format::number(v) + "mm"; }), true);
}

void exposure(PanelContent& panel, const InspectedFile& f) {
  panel.section("EXPOSURE");
  panel.row("Aperture", map(f.aperture, [](double v) { return "f/" + format::number(v); }), true);
  std::optional<std::string> shutter;
  if (f.shutter_speed) shutter = format::shutter(*f.shutter_speed);
  panel.row("Shutter", shutter, true);
  panel.row("ISO", map(f.iso, [](int64_t v) { return std::to_string(v); }), true);
}

void date_and_location(PanelContent& panel, const InspectedFile& f) {
  panel.section("DATE & LOCATION");
  panel.row("Taken", format::date_text(f.date_taken), true);
  // One coordinate without the other counts as no location, and both rows get a dash. The test is
  // for presence, so a latitude of 0 is still shown.
  bool located = f.gps_lat && f.gps_lon;
  panel.row("Latitude", located ? std::optional(format::fixed(*f.gps_lat, 4)) : std::nullopt, true);
  panel.row("Longitude", located ? std::optional(format::fixed(*f.gps_lon, 4)) : std::nullopt, true);
}

void maker_notes(PanelContent& panel, const InspectedFile& f) {
  const MakerNotes& notes = f.maker_notes;
  // A known brand names the section. Without one, a look name alone is enough to open a section
  // under a general title; with neither, nothing is added.
  if (notes.brand) {
    panel.section("MAKER NOTES \u2014 " + upper(*notes.brand));
  } else if (f.look_name) {
    panel.section("CAMERA SETTINGS");
  } else {
    return;
  }
  for (const MakerNoteField& field : notes.fields) panel.row(field.label, field.value, true);
  if (!notes.brand) panel.row("Picture style", f.look_name, true);
  if (notes.focus) {
    // The last element is normally the separator under the final row, whose gap is 0; this makes
    // room above the checkbox.
    panel.set_spacing_after_last(10);
    panel.checkbox();
  }
}

void description(PanelContent& panel, const InspectedFile& f) {
  // A rating of 0 or less counts as unrated and doesn't open the section by itself.
  bool rated = f.rating && *f.rating > 0;
  if (!f.title && !f.caption && !rated && !f.color_label && f.keywords.empty()) return;
  panel.section("DESCRIPTION");
  if (f.title) panel.row("Title", f.title, false);
  if (f.caption) panel.row("Caption", f.caption, false);
  if (rated) {
    std::string stars;
    // Capped at five stars: a rating of 3 gives three, and 7 gives five.
    for (int64_t i = 0; i < std::min<int64_t>(*f.rating, 5); ++i) stars += "\u2605";
    panel.row("Rating", stars, false);
  }
  if (f.color_label) panel.row("Label", f.color_label, false);
  if (!f.keywords.empty()) {
    std::string joined;
    for (const std::string& k : f.keywords) joined += (joined.empty() ? "" : ", ") + k;
    panel.row("Keywords", joined, false);
  }
}

void copyright(PanelContent& panel, const InspectedFile& f) {
  // One non-empty value is enough to show both rows; the other then gets a dash.
  if (!present_text(f.copyright) && !present_text(f.artist)) return;
  panel.section("COPYRIGHT");
  panel.row("Copyright", f.copyright, false);
  panel.row("Artist", f.artist, false);
}

void file_facts(PanelContent& panel, const InspectedFile& f) {
  panel.section("FILE");
  panel.row("Format", upper(f.extension), true);
  std::optional<std::string> dimensions;
  if (f.width && f.height) {
    dimensions = std::to_string(*f.width) + " \u00D7 " + std::to_string(*f.height);
  }
  panel.row("Dimensions", dimensions, true);
  panel.row("Size", map(f.file_size, format::file_size), true);
}

}  // namespace

void PanelContent::header(const std::string& title, const std::optional<std::string>& subtitle) {
  // The last number is the gap below. The title's 3 suits a subtitle right under it; without one,
  // the next call usually widens it.
  append({ElementKind::kHeaderTitle, title, "", false, false, 3});
  if (subtitle) append({ElementKind::kHeaderSubtitle, *subtitle, "", true, false, 18});
}

void PanelContent::section(const std::string& title) {
  // Replaces the gap of whatever came before, so the sections stand 20 apart whether they follow a
  // header or a separator.
  set_spacing_after_last(20);
  append({ElementKind::kSectionTitle, title, "", false, false, 6});
}

void PanelContent::row(const std::string& label, const std::optional<std::string>& value, bool mono) {
  // An empty string is treated like a missing value. Each row also appends a separator, so after
  // this call the last element is the separator, not the row.
  bool dash = !value || value->empty();
  append({ElementKind::kRow, label, dash ? kDash : *value, mono, dash, 0});
  append({ElementKind::kSeparator, "", "", false, false, 0});
}

void PanelContent::note(const std::string& text) {
  append({ElementKind::kNote, text, "", false, false, 4});
}

void PanelContent::checkbox() {
  append({ElementKind::kCheckbox, "Show focus point", "", false, false, 0});
}

void PanelContent::footer(const std::string& text) {
  append({ElementKind::kFooter, text, "", false, false, 0});
}

void PanelContent::set_spacing_after_last(double points) {
  // On an empty panel there is nothing to adjust, and calling back() would be undefined.
  if (!elements_.empty()) elements_.back().spacing_after = points;
}

void render(PanelContent& panel, const InspectedFile& f) {
  // Clearing first lets the same panel be filled again for another file.
  panel.clear();
  std::optional<std::string> camera = format::camera(f);
  std::optional<std::string> date = format::date_text(f.date_taken);
  std::optional<std::string> subtitle;
  if (camera && date) subtitle = *camera + " \u00B7 " + *date;
  else if (camera) subtitle = camera;
  else if (date) subtitle = date;
  panel.header(f.filename, subtitle);
  camera_and_lens(panel, f);
  exposure(panel, f);
  date_and_location(panel, f);
  maker_notes(panel, f);
  description(panel, f);
  copyright(panel, f);
  file_facts(panel, f);
  panel.set_spacing_after_last(10);
  if (f.has_sidecar) panel.note("Has an XMP sidecar. Shown above: what's in the file itself.");
  if (f.has_serial_numbers) panel.note("Carries a camera or lens serial number.");
  // Applies to the last note, or, when there are no notes, to the final separator, where 22
  // replaces the 10 set above.
  panel.set_spacing_after_last(22);
  panel.footer(platform_words("Phorvex preview. To use the standard macOS preview instead, turn it "
                              "off in Phorvex Settings \u2192 Finder."));
}

void render_error(PanelContent& panel, const std::string& name, const std::string& message) {
  panel.clear();
  panel.header(name, std::nullopt);
  // With no subtitle the title is the last element, so its gap grows from 3 to 12 before the
  // message.
  panel.set_spacing_after_last(12);
  panel.note(message);
}

}  // namespace phorvex::preview
