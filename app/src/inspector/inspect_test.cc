/*
 * Checks the Inspector's record of a file and its two commands, inspect_file and
 * get_inspector_preview, on fixture files and on JPEGs tagged on the spot. Paths are first handed
 * over to the state's inspector, which refuses others. Several tests log the ExifTool calls, so an
 * extra process fails them just as a wrong value does. The later tests cover previews, the gate
 * that holds back thumbnail jobs, and a comparison of file trees before and after inspecting.
 */
#include "app/src/inspector/inspect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include "app/platform/process_runner.h"
#include "app/src/exiftool/metadata_reader.h"
#include "app/src/images/image_decoder.h"
#include "app/src/images/jpeg_codec.h"
#include "app/src/inspector/inspector_commands.h"
#include "app/src/inspector/open_in_inspector.h"
#include "app/src/thumbnails/interactive_read_gate.h"
#include "tests/bridge_test_support.h"
#include "tests/exiftool_testing.h"
#include "tests/test_images.h"

namespace fs = std::filesystem;

namespace phorvex {
namespace {

using testing::error_message;
using Json = nlohmann::ordered_json;

class InspectTest : public testing::BridgeTest {
 protected:
  // Set for each test, so results do not depend on an ExifTool installed on the machine.
  InspectTest() { testing::use_bundled_exiftool(); }

  // A 600 x 400 JPEG given `tags` ("-Make=Acme" ...) by ExifTool; none for a bare one.
  fs::path tagged_jpeg(const std::string& name, const std::vector<std::string>& tags) {
    fs::path path = dir_ / name;
    testing::write_file(path, encode_jpeg(testing::quadrant_image(600, 400, {255, 0, 0}, {0, 255, 0},
                                                                  {0, 0, 255}, {255, 255, 255}),
                                          80));
    if (!tags.empty()) {
      // With -n, ExifTool takes values as plain numbers, so -Orientation=6 is written as 6 instead
      // of being looked up as a description. -overwrite_original keeps it from leaving a backup
      // copy beside the photo, which would show up in the folder.
      std::vector<std::string> args = {testing::bundled_exiftool().string(), "-overwrite_original", "-n"};
      args.insert(args.end(), tags.begin(), tags.end());
      args.push_back(path.string());
      // EXPECT rather than ASSERT, because gtest's ASSERT macros work only in functions that
      // return void.
      EXPECT_TRUE(run_process("/usr/bin/perl", args).success());
    }
    return path;
  }

  // Lets the inspector read this path and returns it unchanged, so a call can wrap the making of a
  // file. The file need not exist: the refusal test hands over a path it never creates.
  fs::path handed(const fs::path& path) {
    state_.inspector().allow({path.string()});
    return path;
  }

  Json inspected(const fs::path& path) {
    return Json::parse(inspect_file(state_.inspector(), path.string()).text);
  }

  testing::TempDir dir_;
};

// Compares the whole answer as one string, so key order, null for absent values and number forms
// such as 13.0 count as much as the values themselves. A key added, renamed or moved has to be
// changed here as well. The path is spliced in as it is, which works while the temporary folder's
// name needs no JSON escaping.
TEST_F(InspectTest, OneFixtureAsExactText) {
  fs::path pentax = handed(testing::copy_fixture("Pentax.jpg", dir_.path()));
  EXPECT_EQ(
      inspect_file(state_.inspector(), pentax.string()).text,
      R"j({"path":")j" + pentax.string() +
          R"j(","filename":"Pentax.jpg","extension":"jpg","fileSize":2721,"make":"PENTAX Corporation",)j"
          R"j("model":"PENTAX K10D","lens":"Sigma AF 10-20mm F4-5.6 EX DC",)j"
          R"j("dateTaken":"2008:03:02 12:01:23","gpsLat":null,)j"
          R"j("gpsLon":null,"aperture":13.0,"shutterSpeed":0.01,"iso":100,"focalLength":10.0,"width":8,)j"
          R"j("height":8,"orientation":8,"copyright":null,"artist":null,"title":null,"caption":null,)j"
          R"j("rating":null,"colorLabel":null,"shutterCount":1648,"lookName":null,"hasSerialNumbers":true,)j"
          R"j("keywords":[],"makerNotes":{"brand":"Ricoh/Pentax","fields":[{"label":"Focus mode",)j"
          R"j("value":"AF-S (Focus-priority)"},{"label":"AF point","value":"Center (horizontal)"},)j"
          R"j({"label":"Flash mode","value":"Off, Did not fire; Internal"},{"label":"Shooting mode",)j"
          R"j("value":"Aperture Priority; 1/3 EV steps"},{"label":"Drive mode",)j"
          R"j("value":"Single-frame; No Timer; Shutter Button; Single Exposure"},)j"
          R"j({"label":"Shutter count","value":"1648"}],"focus":null},"hasSidecar":false})j");
}

// Takes each row through the same steps: make the file, count the ExifTool runs of a plain
// metadata read, count those of an inspection, then apply the row's own checks. The first count is
// measured, not written down, so the test holds however many runs a metadata read takes.
TEST_F(InspectTest, RecordEdgeCases) {
  struct Case {
    const char* what;
    std::function<fs::path()> make;
    std::function<void(const Json&, const fs::path&)> check;
    int maker_note_runs;  // ExifTool runs beyond those of the metadata read
  };
  const Case cases[] = {
      {"a JPEG without camera metadata",
       [&] { return tagged_jpeg("bare.jpg", {}); },
       [](const Json& f, const fs::path& path) {
         EXPECT_EQ(f["make"], nullptr);
         EXPECT_EQ(f["model"], nullptr);
         EXPECT_EQ(f["lens"], nullptr);
         EXPECT_EQ(f["orientation"], 1);
         EXPECT_EQ(f["keywords"], Json::array());
         EXPECT_EQ(f["makerNotes"].dump(), R"({"brand":null,"fields":[],"focus":null})");
         EXPECT_EQ(f["hasSerialNumbers"], false);
         EXPECT_EQ(f["fileSize"], fs::file_size(path));
       },
       0},
      {"an upper-case raw extension",
       [&] {
         fs::path copy = testing::copy_fixture("CanonRaw.cr2", dir_.path());
         fs::path upper = dir_ / "IMG_0001.CR2";
         fs::rename(copy, upper);
         return upper;
       },
       [](const Json& f, const fs::path&) {
         // The name keeps its case while the extension is answered in lower case.
         EXPECT_EQ(f["filename"], "IMG_0001.CR2");
         EXPECT_EQ(f["extension"], "cr2");
         EXPECT_EQ(f["makerNotes"]["brand"], "Canon");
       },
       1},
      {"a sidecar beside the file is reported, not read",
       [&] {
         fs::path photo = tagged_jpeg("side.jpg", {"-XMP-dc:Title=In the file", "-XMP-dc:Subject=file"});
         testing::write_file(dir_ / "side.xmp", testing::read_file(testing::fixtures_dir() / "XMP.xmp"));
         return photo;
       },
       [](const Json& f, const fs::path&) {
         EXPECT_EQ(f["hasSidecar"], true);
         // Title and keyword are those written into the JPEG itself; the sidecar shows only in
         // hasSidecar.
         EXPECT_EQ(f["title"], "In the file");
         EXPECT_EQ(f["keywords"], Json::array({"file"}));
       },
       0},
      {"a make of no known brand runs no maker-note read",
       [&] { return tagged_jpeg("acme.jpg", {"-Make=Acme Optics", "-Model=A1"}); },
       [](const Json& f, const fs::path&) {
         // An unknown make is still answered as it stands; only the brand stays null.
         EXPECT_EQ(f["make"], "Acme Optics");
         EXPECT_EQ(f["makerNotes"].dump(), R"({"brand":null,"fields":[],"focus":null})");
       },
       0},
      {"a file without a dot in its name",
       [&] {
         fs::path photo = tagged_jpeg("noext.jpg", {});
         fs::rename(photo, dir_ / "noext");
         testing::write_file(dir_ / "noext.xmp", "<x/>");  // "noext" + ".xmp"
         return dir_ / "noext";
       },
       [](const Json& f, const fs::path&) {
         // No extension is an empty string, not null.
         EXPECT_EQ(f["extension"], "");
         EXPECT_EQ(f["hasSidecar"], true);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path path = handed(c.make());
    size_t read_runs, inspect_runs;
    {
      // Each log lives in its own block, so the first has ended before the second begins and the
      // two counts do not mix.
      testing::ExifToolArgLog log;
      read_metadata(path.string(), true);
      read_runs = log.calls().size();
    }
    Json file;
    {
      testing::ExifToolArgLog log;
      file = inspected(path);
      inspect_runs = log.calls().size();
    }
    c.check(file, path);
    EXPECT_EQ(file["path"], path.string());
    // For the Canon raw file this means one run more than the plain read, for the other rows
    // exactly as many.
    EXPECT_EQ(inspect_runs, read_runs + c.maker_note_runs);
  }
}

// Another path is handed over first, so the refusal is seen with a list that is not empty. The log
// stays empty only if the refusal comes before any process is started.
TEST_F(InspectTest, PathsNeverHandedOverAreRefusedWithoutAnyExifToolRun) {
  fs::path photo = testing::copy_fixture("Canon.jpg", dir_.path());
  handed(dir_ / "other.jpg");
  testing::ExifToolArgLog log;
  for (const char* command : {"inspect_file", "get_inspector_preview"}) {
    EXPECT_EQ(error_of(command, Json{{"path", photo.string()}}.dump()),
              "This file wasn't opened in the inspector");
  }
  EXPECT_TRUE(log.calls().empty());
}

TEST_F(InspectTest, PreviewsTurnUprightByTheFilesOwnOrientation) {
  fs::path turned = handed(tagged_jpeg("turned.jpg", {"-Orientation=6"}));
  fs::path plain = handed(tagged_jpeg("plain.jpg", {}));
  auto preview_size = [&](const fs::path& path) {
    auto bytes = value_of("get_inspector_preview", Json{{"path", path.string()}}.dump()).get<std::vector<uint8_t>>();
    return decode_image(std::string(bytes.begin(), bytes.end())).size();
  };
  // Orientation 6 is a quarter turn, so the 600 x 400 source comes out upright as 1200 x 1800,
  // against 1800 x 1200 for the untagged one. Both are three times the source's size, so small
  // images are scaled up too.
  EXPECT_EQ(preview_size(turned), (Size{1200, 1800}));
  EXPECT_EQ(preview_size(plain), (Size{1800, 1200}));
  {
    testing::ExifToolArgLog log;
    preview_size(plain);
    // ASSERT stops the test here when the log is empty, since the next line reads its first entry.
    // The one run asks for nothing but the orientation: -n gives it as a number and -s3 prints the
    // bare value.
    ASSERT_EQ(log.calls().size(), 1u);
    EXPECT_EQ(log.calls()[0], (std::vector<std::string>{"-m", "-n", "-s3", "-Orientation", plain.string()}));
  }
}

// Output counts only when it is a single integer, with an optional sign and blanks around it;
// otherwise the answer is 1. So "  +8 \n" gives 8 and "-1" passes without a range check, while two
// lines, "6.0", "+-6", a byte that is not UTF-8 and a number too large for 64 bits give 1.
TEST(InspectorOrientationTest, OnlyOneWholeIntegerCounts) {
  const std::pair<const char*, int64_t> cases[] = {
      {"6\n", 6}, {"  +8 \n", 8}, {"-1", -1}, {"", 1}, {"Rotate 90 CW", 1}, {"6\n8\n", 1},
      {"6.0", 1}, {"+-6", 1},     {"\xFF", 1}, {"99999999999999999999", 1},
  };
  for (const auto& [output, orientation] : cases) EXPECT_EQ(parse_orientation_output(output), orientation) << output;
}

TEST_F(InspectTest, AnUndecodablePreviewFailsOnlyThePreview) {
  // A raw name on a JPEG without any embedded image: the metadata reads, no preview decodes.
  fs::path raw = testing::copy_fixture("Canon.jpg", dir_.path());
  fs::rename(raw, dir_ / "Canon.cr2");
  raw = handed(dir_ / "Canon.cr2");
  // The same file goes through both commands: the metadata still answers the make, and the preview
  // error names the path.
  EXPECT_EQ(value_of("inspect_file", Json{{"path", raw.string()}}.dump())["make"], "Canon");
  EXPECT_EQ(error_of("get_inspector_preview", Json{{"path", raw.string()}}.dump()),
            "no decodable embedded preview found in " + raw.string());
}

// Checks that a thumbnail job asking for a slot waits while an inspector read is running and gets
// it after the read. The order is fixed by two marker files: the script creates one when it
// starts, and the test creates the other to let it finish.
TEST_F(InspectTest, NoThumbnailJobStartsDuringAnInspectorRead) {
  fs::path photo = handed(testing::copy_fixture("Canon.jpg", dir_.path()));
  // An ExifTool that says it has started and then waits until the test lets it go on, so the read
  // is surely under way while the job asks, however loaded the machine is.
  testing::TempDir bin;
  const fs::path started = bin / "started", go_on = bin / "go-on";
  testing::write_file(bin / "exiftool", "#!/bin/sh\ntouch '" + started.string() + "'\nwhile [ ! -e '" +
                                            go_on.string() + "' ]; do sleep 0.05; done\nexec /usr/bin/perl '" +
                                            testing::bundled_exiftool().string() + "' \"$@\"\n");
  // A PATH lookup passes over a file without the execute bit.
  fs::permissions(bin / "exiftool", fs::perms::owner_all);
  // The script's folder goes first so that it is found before any other exiftool; the rest of PATH
  // stays, because the script itself calls touch and sleep.
  testing::ScopedEnv path_env("PATH", bin.path().string() + ":" + std::getenv("PATH"));
  // Drops the bundled path, so that the lookup reaches the script on PATH. The bundled one is set
  // again before the test ends.
  BUNDLED_EXIFTOOL_PATH.reset_for_test();

  std::atomic<bool> job_started{false};
  auto read = std::async(std::launch::async,
                         [&] { return call("inspect_file", Json{{"path", photo.string()}}.dump()); });
  // One limit of 60 seconds serves both waiting loops, so neither polls forever.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(started) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(fs::exists(started));
  // On its own thread, because acquire_job_slot is expected to block here. The slot is given back
  // when the lambda returns.
  std::thread job([&] {
    InteractiveReadGate::JobSlot slot = InteractiveReadGate::global().acquire_job_slot();
    job_started = true;
  });
  // Ends when the job is waiting or has got its slot; watching for the second makes a gate that
  // lets it through fail at once instead of after the full limit.
  while (InteractiveReadGate::global().waiting_jobs() == 0 && !job_started &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(job_started);
  EXPECT_EQ(InteractiveReadGate::global().waiting_jobs(), 1u);
  // Creates the file the script polls for. The read has to finish before the join, since the job
  // can pass the gate only then.
  testing::write_file(go_on, "");
  EXPECT_NE(read.get().find("\"ok\""), std::string::npos);
  job.join();
  testing::use_bundled_exiftool();
  EXPECT_TRUE(job_started);
}

// Snapshot of every file under `root`: relative path -> bytes.
std::map<std::string, std::string> file_tree(const fs::path& root) {
  // Holds whole contents, so comparing two trees finds changed bytes as well as files added,
  // removed or renamed. Directories are not recorded, so an empty one makes no difference.
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) tree[fs::relative(entry.path(), root).string()] = testing::read_file(entry.path());
  }
  return tree;
}

TEST_F(InspectTest, InspectingChangesNoFileCatalogOrThumbnail) {
  fs::path library = dir_ / "library";
  fs::create_directories(library);
  for (const char* name : {"Pentax.jpg", "Canon.jpg", "Nikon.nef"}) testing::copy_fixture(name, library);
  // Lies beside the library folder, not in it, so the import counts 3 and this file stays out of
  // the catalog.
  fs::path outside = testing::copy_fixture("FujiFilm.jpg", dir_.path());
  ASSERT_EQ(value_of("import_folder", Json{{"path", library.string()}}.dump())["imported"], 3);
  Json photos = value_of("get_catalog")["photos"];
  // Makes thumbnails before the snapshot; the assertion below makes sure the comparison has some
  // to cover.
  for (const auto& photo : photos) call("get_thumbnail", Json{{"photoId", photo["id"]}}.dump());

  const fs::path data = home_.path() / ".local/share/com.kestrane.app";
  const auto catalog_before = file_tree(data);
  ASSERT_TRUE(std::any_of(catalog_before.begin(), catalog_before.end(),
                          [](const auto& entry) { return entry.first.rfind("thumbnails/", 0) == 0; }));
  const auto files_before = file_tree(dir_.path());

  open_in_inspector(shell_, state_.inspector(), {(library / "Canon.jpg").string(), outside.string()});
  open_in_inspector(shell_, state_.inspector(), {(library / "Pentax.jpg").string()});
  for (const fs::path& path : {library / "Canon.jpg", library / "Pentax.jpg", library / "Nikon.nef", outside}) {
    std::string args = Json{{"path", path.string()}}.dump();
    value_of("inspect_file", args);
    call("get_inspector_preview", args);
  }
  // The first tree covers the program's data with its thumbnails, the second the photos, where a
  // sidecar or backup copy left by a read would show.
  EXPECT_EQ(file_tree(data), catalog_before);
  EXPECT_EQ(file_tree(dir_.path()), files_before);
}

}  // namespace
}  // namespace phorvex
