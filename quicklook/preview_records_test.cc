/*
 * Feeds JSON text to the decoder and checks whether a result comes back and what it holds. One
 * complete record is the baseline: it must decode as it stands, and a table of single changes to
 * it then shows which ones are refused and which are tolerated. Envelopes that carry no record are
 * tested separately from literal text.
 */
#include "quicklook/preview_records.h"

#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

namespace phorvex::preview {
namespace {

// Built anew on every call, so a case can edit its copy without affecting the next.
nlohmann::json full_file() {
  return nlohmann::json::parse(R"({
    "path": "/p/IMG_1.JPG", "filename": "IMG_1.JPG", "extension": "jpg", "fileSize": 2048,
    "make": "Canon", "model": "Canon EOS R5", "lens": null, "dateTaken": "2023:07:14 18:22:05",
    "gpsLat": 48.8566, "gpsLon": 2.3522, "aperture": 2.8, "shutterSpeed": 0.004, "iso": 400,
    "focalLength": 50, "width": 6000, "height": 4000, "orientation": 1, "copyright": null,
    "artist": null, "title": null, "caption": null, "rating": 3, "colorLabel": null,
    "shutterCount": 1234, "lookName": null, "hasSerialNumbers": true, "keywords": ["a", "b"],
    "makerNotes": {"brand": "Canon", "fields": [{"label": "AF mode", "value": "One-shot"}],
                   "focus": {"x": 45, "y": 45, "w": 10, "h": 10}},
    "hasSidecar": false})");
}

// Going through text makes the decoder see the number types the parser assigns: an aperture set as
// the int 2 arrives as an unsigned integer.
std::optional<InspectResult> decode(const nlohmann::json& envelope) {
  return decode_inspect_result(envelope.dump());
}

TEST(PreviewRecordsTest, AFullRecordDecodesWithExtraKeysIgnored) {
  std::optional<InspectResult> result = decode({{"file", full_file()}});
  ASSERT_TRUE(result && result->file);
  const InspectedFile& f = *result->file;
  EXPECT_EQ(f.filename, "IMG_1.JPG");
  EXPECT_EQ(f.file_size, 2048u);
  EXPECT_EQ(f.focal_length, 50.0);  // an integer where a float is expected
  EXPECT_EQ(f.keywords, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(f.maker_notes.focus, (FocusPoint{45, 45, 10, 10}));
  EXPECT_FALSE(result->error);
}

// Each case alters one part of a record that otherwise decodes, so an unexpected outcome points at
// that change. The three tolerated cases guard against the decoder becoming too strict.
TEST(PreviewRecordsTest, BrokenRecordsFailTheWholeEnvelope) {
  struct Case {
    const char* why;
    std::function<void(nlohmann::json&)> change;
    bool decodes;
  };
  const Case cases[] = {
      {"missing orientation", [](auto& f) { f.erase("orientation"); }, false},
      {"missing hasSerialNumbers", [](auto& f) { f.erase("hasSerialNumbers"); }, false},
      {"missing keywords", [](auto& f) { f.erase("keywords"); }, false},
      {"missing makerNotes", [](auto& f) { f.erase("makerNotes"); }, false},
      {"missing hasSidecar", [](auto& f) { f.erase("hasSidecar"); }, false},
      {"null orientation", [](auto& f) { f["orientation"] = nullptr; }, false},
      {"focus without h", [](auto& f) { f["makerNotes"]["focus"].erase("h"); }, false},
      {"iso 1.5", [](auto& f) { f["iso"] = 1.5; }, false},
      {"fileSize -1", [](auto& f) { f["fileSize"] = -1; }, false},
      {"text for a number", [](auto& f) { f["aperture"] = "2.8"; }, false},
      {"aperture 2", [](auto& f) { f["aperture"] = 2; }, true},
      {"null optional", [](auto& f) { f["make"] = nullptr; }, true},
      {"empty maker notes", [](auto& f) { f["makerNotes"] = {{"brand", nullptr}, {"fields", nlohmann::json::array()}, {"focus", nullptr}}; }, true},
  };
  for (const Case& c : cases) {
    nlohmann::json file = full_file();
    c.change(file);
    std::optional<InspectResult> result = decode({{"file", file}});
    // A result whose `file` is empty counts as not decoded too; has_value() comes first so that an
    // empty `result` is not dereferenced.
    EXPECT_EQ(result.has_value() && result->file.has_value(), c.decodes) << c.why;
  }
}

TEST(PreviewRecordsTest, EnvelopesWithoutAFile) {
  std::optional<InspectResult> no_file = decode_inspect_result(R"({"error":"No file"})");
  ASSERT_TRUE(no_file);
  EXPECT_FALSE(no_file->file);
  EXPECT_EQ(no_file->error, "No file");
  EXPECT_FALSE(decode_inspect_result("not json"));
  EXPECT_FALSE(decode_inspect_result("[]"));
  // An empty object breaks no rule and decodes with neither member set, unlike `[]`, which is
  // valid JSON but not an object.
  std::optional<InspectResult> neither = decode_inspect_result("{}");
  ASSERT_TRUE(neither);
  EXPECT_FALSE(neither->file || neither->error);
}

}  // namespace
}  // namespace phorvex::preview
