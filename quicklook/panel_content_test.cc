/*
 * Checks which elements render() and render_error() put into a PanelContent. The tests start from
 * bare(), a file with a name and an extension but no metadata, set the fields under test, render,
 * and flatten the panel with lines() so that it compares as plain strings. Spacing is not part of
 * those strings, so the tests that care about it read elements() directly.
 */
#include "quicklook/panel_content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "quicklook/format.h"

namespace phorvex::preview {
namespace {

// The panel as "KIND text[=value]" lines, rows with their value, a dash marked "—".
std::vector<std::string> lines(const PanelContent& panel) {
  std::vector<std::string> out;
  for (const PanelElement& e : panel.elements()) {
    switch (e.kind) {
      case ElementKind::kHeaderTitle: out.push_back("title " + e.text); break;
      case ElementKind::kHeaderSubtitle: out.push_back("subtitle " + e.text); break;
      case ElementKind::kSectionTitle: out.push_back("section " + e.text); break;
      // The mono flag is part of the line, so a row in the wrong font fails the comparison: an
      // empty title gives "Title=—", a missing aperture "Aperture=— mono".
      case ElementKind::kRow: out.push_back(e.text + "=" + e.value + (e.mono ? " mono" : "")); break;
      // Separators add no line, so neighbouring strings may have one between them in the panel and
      // their positions go unchecked here.
      case ElementKind::kSeparator: break;
      case ElementKind::kNote: out.push_back("note " + e.text); break;
      case ElementKind::kCheckbox: out.push_back("checkbox"); break;
      case ElementKind::kFooter: out.push_back("footer " + e.text); break;
    }
  }
  return out;
}

// The extension is what lets the Format row read JPG while the other rows of a bare file show the
// dash.
InspectedFile bare(const std::string& name = "x.jpg") {
  InspectedFile f;
  f.path = "/p/" + name;
  f.filename = name;
  f.extension = "jpg";
  return f;
}

// Compares whole lines, value and mono suffix included, but says nothing about order or repeats.
bool has(const std::vector<std::string>& ls, const std::string& line) {
  return std::find(ls.begin(), ls.end(), line) != ls.end();
}

TEST(PanelContentTest, AFileWithoutMetadataShowsDashesAndTheFooter) {
  PanelContent panel;
  render(panel, bare());
  EXPECT_EQ(lines(panel), (std::vector<std::string>{
      "title x.jpg",
      "section CAMERA & LENS", "Camera=— mono", "Lens=— mono", "Focal length=— mono",
      "section EXPOSURE", "Aperture=— mono", "Shutter=— mono", "ISO=— mono",
      "section DATE & LOCATION", "Taken=— mono", "Latitude=— mono", "Longitude=— mono",
      "section FILE", "Format=JPG mono", "Dimensions=— mono", "Size=— mono",
      "footer Phorvex Preview (Open With \u203a Phorvex Preview). To stop it showing photos, turn it off in "
      "Phorvex Settings \u2192 File Manager."}));
  // Spacing: 20 before each section, 22 before the footer.
  const auto& e = panel.elements();
  EXPECT_EQ(e[0].spacing_after, 20);  // no subtitle: the title is followed by the first section
  // The footer is the last element, so the gap above it is stored on the element before it, at
  // size - 2.
  EXPECT_EQ(e[e.size() - 2].spacing_after, 22);
}

TEST(PanelContentTest, NumbersAndTexts) {
  struct Case {
    std::function<void(InspectedFile&)> set;
    std::string line;
  };
  // Values sit on the edges of the formatting rules. A shutter of 0.8 gives 1 / 0.8 = 1.25,
  // rounded to 1/1s. An aperture of 2.25 is an exact tie and must go up to 2.3, where rounding
  // half to even would give 2.2. A size of 999999 stays in KB as 1000.0 because the unit changes
  // at 1000000, before rounding. A latitude without a longitude shows the dash, and a rating of 7
  // is cut to five stars.
  const Case cases[] = {
      {[](auto& f) { f.shutter_speed = 1; }, "Shutter=1s mono"},
      {[](auto& f) { f.shutter_speed = 0.5; }, "Shutter=1/2s mono"},
      {[](auto& f) { f.shutter_speed = 0.8; }, "Shutter=1/1s mono"},
      {[](auto& f) { f.shutter_speed = 0.004; }, "Shutter=1/250s mono"},
      {[](auto& f) { f.shutter_speed = 2.5; }, "Shutter=2.5s mono"},
      {[](auto& f) { f.shutter_speed = 0; }, "Shutter=— mono"},
      {[](auto& f) { f.aperture = 2.75; }, "Aperture=f/2.8 mono"},
      {[](auto& f) { f.aperture = 2.25; }, "Aperture=f/2.3 mono"},
      {[](auto& f) { f.aperture = 8; }, "Aperture=f/8 mono"},
      {[](auto& f) { f.focal_length = 1e20; }, "Focal length=1e+20mm mono"},
      {[](auto& f) { f.file_size = 999; }, "Size=999 B mono"},
      {[](auto& f) { f.file_size = 1000; }, "Size=1.0 KB mono"},
      {[](auto& f) { f.file_size = 999999; }, "Size=1000.0 KB mono"},
      {[](auto& f) { f.file_size = 1000000; }, "Size=1.0 MB mono"},
      {[](auto& f) { f.file_size = 1000000000; }, "Size=1.00 GB mono"},
      {[](auto& f) { f.make = "Canon"; f.model = "Canon EOS R5"; }, "Camera=Canon EOS R5 mono"},
      {[](auto& f) { f.make = "NIKON CORPORATION"; f.model = "NIKON Z 6"; }, "Camera=NIKON Z 6 mono"},
      {[](auto& f) { f.make = "SONY"; f.model = "ILCE-7M3"; }, "Camera=SONY ILCE-7M3 mono"},
      {[](auto& f) { f.date_taken = "2023:07:14 18:22:05"; }, "Taken=2023-07-14 18:22:05 mono"},
      {[](auto& f) { f.date_taken = "2023:07:14"; }, "Taken=2023-07-14 mono"},
      {[](auto& f) { f.gps_lat = 48.85661; f.gps_lon = -2.35; }, "Longitude=-2.3500 mono"},
      {[](auto& f) { f.gps_lat = 48.85661; }, "Latitude=— mono"},
      {[](auto& f) { f.width = 6000; f.height = 4000; }, "Dimensions=6000 \u00D7 4000 mono"},
      {[](auto& f) { f.rating = 7; }, "Rating=\u2605\u2605\u2605\u2605\u2605"},
      {[](auto& f) { f.title = ""; }, "Title=—"},
      {[](auto& f) { f.has_sidecar = true; }, "note Has an XMP sidecar. Shown above: what's in the file itself."},
      {[](auto& f) { f.has_serial_numbers = true; }, "note Carries a camera or lens serial number."},
      {[](auto& f) { f.copyright = "© A"; }, "Artist=—"},
  };
  // Each case gets its own file and panel, so a field set by one cannot reach the next.
  for (const Case& c : cases) {
    InspectedFile f = bare();
    c.set(f);
    PanelContent panel;
    render(panel, f);
    std::vector<std::string> ls = lines(panel);
    EXPECT_TRUE(has(ls, c.line)) << c.line;
  }
}

TEST(PanelContentTest, OptionalSectionsAndTheMakerNoteBlock) {
  {
    InspectedFile f = bare();
    f.rating = 0;
    f.copyright = "";
    f.artist = "";
    f.maker_notes.focus = FocusPoint{1, 2, 3, 4};  // a focus box without brand or look: no block
    PanelContent panel;
    render(panel, f);
    std::vector<std::string> ls = lines(panel);
    EXPECT_FALSE(has(ls, "section DESCRIPTION"));
    EXPECT_FALSE(has(ls, "section COPYRIGHT"));
    EXPECT_FALSE(has(ls, "checkbox"));
  }
  {
    // A look name is enough for the block without any brand, and the section then takes the
    // neutral title.
    InspectedFile f = bare();
    f.look_name = "Classic Chrome";
    PanelContent panel;
    render(panel, f);
    std::vector<std::string> ls = lines(panel);
    EXPECT_TRUE(has(ls, "section CAMERA SETTINGS"));
    EXPECT_TRUE(has(ls, "Picture style=Classic Chrome mono"));
  }
  {
    InspectedFile f = bare();
    f.maker_notes.brand = "Canon";
    f.maker_notes.fields = {{"AF mode", "One-shot"}};
    f.maker_notes.focus = FocusPoint{45, 45, 10, 10};
    PanelContent panel;
    render(panel, f);
    std::vector<std::string> ls = lines(panel);
    // The brand is upper-cased in the section title. The two lines after it fix the order: the
    // maker's fields first, then the checkbox.
    auto at = std::find(ls.begin(), ls.end(), "section MAKER NOTES \u2014 CANON");
    ASSERT_NE(at, ls.end());
    EXPECT_EQ(*(at + 1), "AF mode=One-shot mono");
    EXPECT_EQ(*(at + 2), "checkbox");
  }
}

TEST(PanelContentTest, TheErrorPanelHasTheNameAndTheMessage) {
  // The panel is filled first on purpose: render_error() must replace the earlier elements, not
  // append to them.
  PanelContent panel;
  render(panel, bare());
  render_error(panel, "IMG_9.JPG", "No file");
  EXPECT_EQ(lines(panel), (std::vector<std::string>{"title IMG_9.JPG", "note No file"}));
  EXPECT_EQ(panel.elements()[0].spacing_after, 12);
}

}  // namespace
}  // namespace phorvex::preview
