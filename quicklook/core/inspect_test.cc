/*
 * Compares the plug-in's inspect envelopes with the record the application's own inspect gives for
 * the same file, and fixes the answers for files without metadata and paths that can't be read.
 * Envelopes are parsed as ordered_json where the order of keys matters, since it keeps them as
 * they were written, and as plain json where only the content does.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/src/exiftool/look_config.h"
#include "app/src/images/jpeg_codec.h"
#include "app/src/inspector/inspect.h"
#include "app/src/inspector/inspected_file.h"
#include "quicklook/core/plugin_library_testing.h"
#include "tests/exiftool_testing.h"
#include "tests/test_images.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace phorvex {
namespace {

using testing::PluginLibrary;
using testing::TempDir;

// True when every object in `value`, at every level, lists its keys in ascending byte order.
bool keys_ascend(const nlohmann::ordered_json& value) {
  // An array has no keys of its own, but its items may be objects; once they pass, it leaves
  // through the check below like a plain value.
  if (value.is_array()) {
    for (const auto& item : value) {
      if (!keys_ascend(item)) return false;
    }
  }
  if (!value.is_object()) return true;
  const std::string* last = nullptr;
  for (const auto& [key, item] : value.items()) {
    // std::string compares bytes as unsigned values, so capitals sort before small letters.
    if (last && !(*last < key)) return false;
    if (!keys_ascend(item)) return false;
    last = &key;
  }
  return true;
}

TEST(QuickLookInspectTest, TheEnvelopeHoldsTheInspectorsRecordOfEachFixture) {
  PluginLibrary& plugin = PluginLibrary::ready();
  testing::use_bundled_exiftool();  // the application's record: ExifTool as a process of its own
  TempDir dir;
  std::vector<fs::path> files;
  for (const char* name : {"Canon1DmkIII.jpg", "Canon.jpg", "Nikon.jpg", "FujiFilm.jpg", "Sony.jpg",
                           "Olympus.jpg", "Panasonic.jpg", "Pentax.jpg", "Sigma.jpg", "DNG.dng",
                           "QuickTime.heic"}) {
    files.push_back(testing::copy_fixture(name, dir.path()));
  }
  // A picture made here, with no camera metadata written into it, joins the camera files.
  files.push_back(dir / "plain.jpg");
  testing::write_file(files.back(), encode_jpeg(testing::solid_image(64, 48, {10, 20, 30}), 90));

  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::string text = plugin.inspect_text(file.c_str());
    nlohmann::ordered_json envelope = nlohmann::ordered_json::parse(text);
    EXPECT_TRUE(keys_ascend(envelope)) << text;
    ASSERT_TRUE(envelope.contains("file")) << text;
    // One member means that no "error" stands beside "file".
    EXPECT_EQ(envelope.size(), 1u);
    nlohmann::json expected = nlohmann::json::parse(inspected_file_json(inspect(file.string())));
    // Converting to plain json drops the order, so this compares content alone; keys_ascend has
    // already checked the order.
    EXPECT_EQ(nlohmann::json(envelope["file"]), expected) << text;
  }
  std::string canon = plugin.inspect_text(files[0].c_str());
  EXPECT_NE(canon.find("\"focus\":{\"h\":"), std::string::npos) << canon;
  EXPECT_NE(canon.find("\"fileSize\":"), std::string::npos);
  // Both names begin with "file"; then 'S' (83) comes before 'n' (110). An order that ignored case
  // would put "filename" first.
  EXPECT_LT(canon.find("\"fileSize\":"), canon.find("\"filename\":"));
}

TEST(QuickLookInspectTest, MissingFilesTextFilesAndUnusablePaths) {
  PluginLibrary& plugin = PluginLibrary::ready();
  TempDir dir;
  fs::path missing = dir / "missing.jpg";
  EXPECT_EQ(plugin.inspect_text(missing.c_str()), nlohmann::json({{"error", "the file is gone"}}).dump());

  fs::path notes = dir / "notes.txt";
  testing::write_file(notes, "just some words\n");
  nlohmann::json record = nlohmann::json::parse(plugin.inspect_text(notes.c_str()))["file"];
  EXPECT_TRUE(record["make"].is_null());
  EXPECT_TRUE(record["dateTaken"].is_null());
  EXPECT_EQ(record["orientation"], 1);
  // The text is 15 characters and a newline, 16 bytes.
  EXPECT_EQ(record["fileSize"], 16);
  EXPECT_EQ(record["extension"], "txt");
  EXPECT_EQ(record["makerNotes"].dump(), R"({"brand":null,"fields":[],"focus":null})");
  EXPECT_FALSE(plugin.preview_bytes(notes.c_str(), 1).has_value());

  // Null and a path that isn't UTF-8 still get an envelope, not a null pointer.
  EXPECT_EQ(plugin.inspect_text(nullptr), R"({"error":"No file"})");
  EXPECT_EQ(plugin.inspect_text("/tmp/\xff\xfe.jpg"), R"({"error":"No file"})");
}

TEST(QuickLookInspectTest, TheMainReadUsesTheConfigFileNamedAfterThePlugIn) {
  if (PluginLibrary::loaded_in_this_process()) GTEST_SKIP() << "needs a process of its own";
  TempDir runtime, dir;
  // Set before the plug-in is loaded, so the config file lands in a folder that belongs to this
  // test and starts empty.
  testing::ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().string());
  PluginLibrary& plugin = PluginLibrary::ready();
  fs::path photo = testing::copy_fixture("Canon1DmkIII.jpg", dir.path());
  nlohmann::json record = nlohmann::json::parse(plugin.inspect_text(photo.c_str()))["file"];
  EXPECT_EQ(record["lookName"], "Neutral");
  EXPECT_EQ(testing::read_file(runtime / "phorvex" / "phorvex-0.1.0.config"), LOOK_CONFIG_TEXT);
  // Together with the check above, this shows that the file was written under the one name and not
  // under the other.
  EXPECT_FALSE(fs::exists(runtime / "phorvex" / "phorvex-0.1.32.config"));
}

}  // namespace
}  // namespace phorvex
