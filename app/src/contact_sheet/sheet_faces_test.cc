#include "app/src/contact_sheet/sheet_faces.h"

#include <gmock/gmock.h>
#include <pango/pangocairo.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>


namespace phorvex {
namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

// Every face the sheet names is one that the set-up installs, under that very name: a name
// fontconfig doesn't know would be passed over in silence.
TEST(SheetFacesTest, EveryNamedFaceIsInstalledUnderItsName) {
  PangoFontFamily** families = nullptr;
  int count = 0;
  pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &count);
  std::set<std::string> installed;
  for (int i = 0; i < count; ++i) installed.insert(pango_font_family_get_name(families[i]));
  g_free(families);
  for (const std::string& family : split(sheet_families(), ',')) {
    EXPECT_TRUE(installed.count(family)) << family;
  }
  EXPECT_TRUE(installed.count(sheet_latin_family()));
}

// The runs of a text with the language each is tagged with ("" for none).
std::vector<std::pair<std::string, std::string>> tagged_runs(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> runs;
  PangoAttrList* list = script_language_attributes(text);
  PangoAttrIterator* it = pango_attr_list_get_iterator(list);
  do {
    int start = 0, end = 0;
    pango_attr_iterator_range(it, &start, &end);
    end = std::min<int>(end, static_cast<int>(text.size()));
    if (start >= end) continue;
    auto* language =
        reinterpret_cast<PangoAttrLanguage*>(pango_attr_iterator_get(it, PANGO_ATTR_LANGUAGE));
    runs.push_back({text.substr(start, end - start),
                    language ? pango_language_to_string(language->value) : ""});
  } while (pango_attr_iterator_next(it));
  pango_attr_iterator_destroy(it);
  pango_attr_list_unref(list);
  return runs;
}

TEST(SheetFacesTest, EachScriptRunIsTaggedWithItsLanguage) {
  using Runs = std::vector<std::pair<std::string, std::string>>;
  const struct {
    std::string text;
    Runs runs;
  } cases[] = {
      {"புகைப்படம் 2024", {{"புகைப்படம் 2024", "ta"}}},
      {"Trip ভারত", {{"Trip ", "en"}, {"ভারত", "bn"}}},
      // Ideographs take the forms of the language written around them.
      {"東京の写真", {{"東京", "ja"}, {"の", "ja"}, {"写真", "ja"}}},
      {"서울 漢江", {{"서울 ", "ko"}, {"漢江", "ko"}}},
      {"广东省", {{"广东省", "zh-cn"}}},
      {"— · …", {{"— · …", ""}}},
      {"Café · 1/250 × 2", {{"Café · 1/250 × 2", ""}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tagged_runs(c.text), c.runs) << c.text;
  }
}

}  // namespace
}  // namespace phorvex
