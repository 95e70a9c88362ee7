/*
 * Drives the built plug-in library through PluginLibrary and checks its previews, inspection
 * envelopes, self-test answer, exported symbols and silence on the standard descriptors. Tests
 * that take PluginLibrary::ready() work with the ExifTool script already stored; the two at the
 * end take PluginLibrary::built(), need a process where nothing is stored yet, and skip themselves
 * otherwise. Tests that change the working directory or descriptors 0 to 2 put them back before
 * checking the results, because that state belongs to the whole process.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include <cstdlib>
#include <filesystem>

#include "app/src/images/image_decoder.h"
#include "app/src/images/jpeg_codec.h"
#include "app/src/images/orientation.h"
#include "quicklook/core/plugin_library_testing.h"
#include "tests/exiftool_testing.h"
#include "tests/heic_testing.h"
#include "tests/test_images.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace phorvex {
namespace {

using testing::PluginLibrary;
using testing::TempDir;

fs::path write_jpeg(const TempDir& dir, const std::string& name, uint32_t w, uint32_t h) {
  fs::path path = dir / name;
  testing::write_file(path, encode_jpeg(testing::quadrant_image(w, h, {255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                                                                {255, 255, 255}), 90));
  return path;
}

// A preview is scaled until its longer side is 1800, enlarging where needed: 400 x 300 grows by
// 4.5 to 1800 x 1350, and 6000 x 4000 shrinks by 0.3 to 1800 x 1200. Orientation 6 is a quarter
// turn, so the sides swap; 42 lies outside the EXIF range 1 to 8 and must give the same size as 1.
TEST(QuickLookPreviewTest, FitsIn1800TurnsUprightAndReadsEmbeddedPreviewsInProcess) {
  PluginLibrary& plugin = PluginLibrary::ready();
  TempDir dir;
  struct Case {
    std::string name;
    uint32_t w, h;
    int64_t orientation;
    Size expected;
  } cases[] = {
      {"small.jpg", 400, 300, 1, {1800, 1350}},
      {"IMG_0001.JPG", 6000, 4000, 1, {1800, 1200}},
      {"turned.jpg", 6000, 4000, 6, {1200, 1800}},
      {"odd.jpeg", 6000, 4000, 42, {1800, 1200}},
  };
  for (const Case& c : cases) {
    fs::path path = write_jpeg(dir, c.name, c.w, c.h);
    std::optional<std::string> jpeg = plugin.preview_bytes(path.c_str(), c.orientation);
    ASSERT_TRUE(jpeg) << c.name;
    EXPECT_EQ(decode_image(*jpeg).size(), c.expected) << c.name;
  }
  // Phone photos: one turned by its EXIF orientation alone, one by its own rotation property
  // that the EXIF orientation repeats; both come out upright once.
  const Image sideways = apply_orientation(
      testing::quadrant_image(600, 400, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}), 8);
  // Orientation 8 made the 600 x 400 picture 400 x 600, and 6 turns it back, so one turn and a
  // scale of 3 give 1800 x 1200. Turning twice, or not at all, would give 1200 x 1800.
  for (const fs::path& heic : {testing::heif_enc_file(dir / "a.heic", sideways, 6),
                               testing::turned_heic_file(dir / "b.heic", sideways, 6)}) {
    SCOPED_TRACE(heic.filename().string());
    std::optional<std::string> jpeg = plugin.preview_bytes(heic.c_str(), 6);
    ASSERT_TRUE(jpeg);
    Image preview = decode_image(*jpeg);
    ASSERT_EQ(preview.size(), (Size{1800, 1200}));
    // The size can't tell an upright picture from one upside down, so a point in the top left and
    // one in the bottom right quadrant are compared too. The tolerance of 24 allows for lossy
    // compression.
    EXPECT_LE(testing::colour_distance(testing::pixel_at(preview, 400, 300), {255, 0, 0}), 24);
    EXPECT_LE(testing::colour_distance(testing::pixel_at(preview, 1400, 900), {255, 255, 255}), 24);
  }
  // Raw files go through the embedded previews, read by ExifTool inside the process: this one
  // has no "-PreviewImage" but a "-JpgFromRaw".
  fs::path raw = testing::copy_fixture("Panasonic.rw2", dir.path());
  std::optional<std::string> embedded = plugin.preview_bytes(raw.c_str(), 1);
  ASSERT_TRUE(embedded);
  Size size = decode_image(*embedded).size();
  // Checking the longer side alone keeps the test independent of the embedded picture's shape.
  EXPECT_EQ(std::max(size.width, size.height), 1800u);
}

// ExifTool reads an argument that begins with a dash as an option. A raw file is used because its
// preview needs ExifTool as much as its inspection does.
TEST(QuickLookPreviewTest, ARelativePathStartingWithADashIsAFileNotAnOption) {
  PluginLibrary& plugin = PluginLibrary::ready();
  TempDir dir;
  fs::copy_file(testing::fixtures_dir() / "Panasonic.rw2", dir / "-photo.rw2");
  fs::path before = fs::current_path();
  fs::current_path(dir.path());
  std::optional<std::string> jpeg = plugin.preview_bytes("-photo.rw2", 1);
  std::string envelope = plugin.inspect_text("-photo.rw2");
  // Restored before the first ASSERT, which would leave the function at once and strand later code
  // in the temporary folder.
  fs::current_path(before);
  ASSERT_TRUE(jpeg.has_value());
  EXPECT_EQ(decode_image(*jpeg).size().width, 1800u);
  EXPECT_NE(envelope.find(R"("make":"Panasonic")"), std::string::npos) << envelope;
}

TEST(QuickLookInspectTest, AHostWithStandardInputClosedReadsFiles) {
  PluginLibrary& plugin = PluginLibrary::ready();
  TempDir dir;
  fs::path photo = testing::copy_fixture("Canon.jpg", dir.path());
  // dup takes the lowest free number, so a copy of 3 or more shows that 0, 1 and 2 were all open
  // at the start. With 0 closed, the next file the plug-in opens would get that number.
  int kept = ::dup(0);
  ASSERT_GE(kept, 3);
  ::close(0);
  std::string envelope = plugin.inspect_text(photo.c_str());
  // Asked before dup2 reopens descriptor 0: the run points 0 at its own input and must leave it
  // closed again, as the host had it.
  bool closed_after = ::fcntl(0, F_GETFD) == -1;
  ::dup2(kept, 0);
  ::close(kept);
  EXPECT_NE(envelope.find(R"("make":"Canon")"), std::string::npos) << envelope;
  EXPECT_TRUE(closed_after);
}

TEST(QuickLookPreviewTest, FailuresAndMissingArgumentsGiveNullAndLeaveTheLengthAlone) {
  PluginLibrary& plugin = PluginLibrary::ready();
  TempDir dir;
  fs::path photo = write_jpeg(dir, "photo.jpg", 400, 300);
  testing::write_file(dir / "broken.jpg", "not a picture");
  testing::write_file(dir / "notes.txt", "no picture inside");
  const char* not_utf8 = "/tmp/\xff\xfe.jpg";
  for (const char* path : {static_cast<const char*>(nullptr), not_utf8, (dir / "broken.jpg").c_str(),
                           (dir / "notes.txt").c_str(), (dir / "missing.jpg").c_str()}) {
    // A recognisable starting value, so that a write to the length on a failed call shows up.
    size_t length = 12345;
    EXPECT_EQ(plugin.preview(path, 1, &length), nullptr) << (path ? path : "(null)");
    EXPECT_EQ(length, 12345u);
  }
  // This photo is a valid picture, so the missing length pointer alone causes the refusal.
  EXPECT_EQ(plugin.preview(photo.c_str(), 1, nullptr), nullptr);
  // Releasing null must do nothing, even when a length other than zero comes with it.
  plugin.free_bytes(nullptr, 0);
  plugin.free_bytes(nullptr, 10);
  plugin.free_string(nullptr);
}

TEST(QuickLookPluginTest, ExportsOnlyItsCFunctions) {
  std::string listing;
  {
    // The dynamic symbol table is what a host can link against; --defined-only leaves out the
    // symbols the library imports.
    std::string command = std::string("nm -D --defined-only '") + PHORVEX_QUICKLOOK_LIBRARY + "'";
    FILE* nm = ::popen(command.c_str(), "r");
    ASSERT_NE(nm, nullptr);
    char line[512];
    while (std::fgets(line, sizeof line, nm)) listing += line;
    // A failed nm could leave a short listing, so its exit status is checked before the names are.
    ASSERT_EQ(::pclose(nm), 0);
  }
  std::vector<std::string> exported;
  std::istringstream lines(listing);
  for (std::string address, kind, name; lines >> address >> kind >> name;) {
    // Absolute symbols, such as the version names a linker version script adds, aren't functions.
    if (kind != "A") exported.push_back(name);
  }
  std::sort(exported.begin(), exported.end());
  // The core's six, and the controller's for the host.
  EXPECT_EQ(exported, (std::vector<std::string>{
                          "qvn_ql_controller_copy", "qvn_ql_controller_describe", "qvn_ql_controller_draw",
                          "qvn_ql_controller_free", "qvn_ql_controller_new", "qvn_ql_controller_pointer",
                          "qvn_ql_controller_prepare", "qvn_ql_controller_scroll", "qvn_ql_free_bytes",
                          "qvn_ql_free_string", "qvn_ql_init", "qvn_ql_inspect", "qvn_ql_preview",
                          "qvn_ql_selftest"}));
}

TEST(QuickLookPluginTest, PrintsNothingOfItsOwnOrExifTools) {
  PluginLibrary& plugin = PluginLibrary::ready();
  TempDir dir;
  fs::path raw = testing::copy_fixture("Panasonic.rw2", dir.path());  // ExifTool warns on its first tag
  fs::path nef = testing::copy_fixture("Nikon.nef", dir.path());
  fs::path printed = dir / "printed";
  int sink = ::open(printed.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(sink, 0);
  // Text the test process has buffered so far goes to the real output; flushed later, it would
  // land in the sink and count as the plug-in's.
  std::fflush(nullptr);
  int kept_out = ::dup(1), kept_err = ::dup(2);
  ::dup2(sink, 1);
  ::dup2(sink, 2);
  bool previewed = plugin.preview_bytes(raw.c_str(), 1).has_value();
  // The refused file takes the failing path, which must be as quiet as the successful one.
  bool refused = !plugin.preview_bytes(nef.c_str(), 1).has_value();
  std::string selftest = plugin.take(plugin.selftest()).value();
  // Flushed while 1 and 2 still lead to the sink, so text left in stdio buffers by the calls is
  // caught.
  std::fflush(nullptr);
  ::dup2(kept_out, 1);
  ::dup2(kept_err, 2);
  ::close(kept_out);
  ::close(kept_err);
  ::close(sink);
  EXPECT_TRUE(previewed);
  EXPECT_TRUE(refused);
  EXPECT_EQ(selftest.rfind("status=Some(0)", 0), 0u) << selftest;
  EXPECT_EQ(testing::read_file(printed), "");
}

TEST(QuickLookSelftestTest, AnswersTheBundledExifToolsVersionAndKeepsTheFirstScript) {
  PluginLibrary& plugin = PluginLibrary::ready();
  EXPECT_FALSE(plugin.init("/nowhere/exiftool"));  // no such script; the first one stays
  std::string text = plugin.take(plugin.selftest()).value();
  // Searching backwards from position 0 can match at the very start only, which makes this a
  // prefix check.
  EXPECT_EQ(text.rfind("status=Some(0) out=\"13.", 0), 0u) << text;
  // The text err="" is six characters long, so this tail means that ExifTool wrote nothing to
  // standard error.
  EXPECT_EQ(text.substr(text.size() - 6), "err=\"\"") << text;
}

// Tests below need the plug-in untouched by earlier tests: ctest runs each test in a process of
// its own.

// An "exiftool" first on the search path that leaves a mark when anything starts it.
struct MarkingExifTool {
  // Declared before `path`, whose initialiser needs the folder: members are initialised in this
  // order.
  TempDir dir;
  testing::ScopedEnv path{"PATH", dir.path().string() + ":" + std::getenv("PATH")};
  MarkingExifTool() {
    // It also prints 99, so an answer taken from it would differ from the 13. that the self-test
    // expects.
    testing::write_file(dir / "exiftool", "#!/bin/sh\ntouch \"" + (dir / "started").string() + "\"\necho 99\n");
    fs::permissions(dir / "exiftool", fs::perms::owner_all);
  }
  bool started() const { return fs::exists(dir / "started"); }
};

TEST(QuickLookSelftestTest, InitWithAMissingScriptAnswersFalseAndNothingStartsAProcess) {
  // A stored script stays for the life of the process, so after an earlier successful init the
  // failures expected here couldn't occur.
  if (PluginLibrary::loaded_in_this_process()) GTEST_SKIP() << "needs a process of its own";
  PluginLibrary& plugin = PluginLibrary::built();
  MarkingExifTool marking;
  TempDir dir;
  fs::path photo = testing::copy_fixture("Canon.jpg", dir.path());
  fs::path raw = testing::copy_fixture("Panasonic.rw2", dir.path());
  for (const char* missing : {"/nowhere/exiftool", dir.path().c_str()}) {  // absent, and a folder
    EXPECT_FALSE(plugin.init(missing)) << missing;
  }
  EXPECT_EQ(plugin.take(plugin.selftest()).value(), "failed: the bundled ExifTool script isn't in place");
  std::string envelope = plugin.inspect_text(photo.c_str());
  EXPECT_EQ(envelope.rfind(R"({"error":"failed to run exiftool: )", 0), 0u) << envelope;
  // The preview of a raw file depends on ExifTool reading the embedded pictures, so without a
  // script it has to fail.
  EXPECT_FALSE(plugin.preview_bytes(raw.c_str(), 1).has_value());
  EXPECT_FALSE(marking.started());
  // A later init with the real script works as the first.
  EXPECT_TRUE(plugin.init(PluginLibrary::script().c_str()));
  std::string text = plugin.take(plugin.selftest()).value();
  EXPECT_EQ(text.rfind("status=Some(0) out=\"13.", 0), 0u) << text;
  // Looked at again after a successful run, which has to happen inside the process as well.
  EXPECT_FALSE(marking.started());
}

TEST(QuickLookSelftestTest, InitWithoutAUtf8PathStoresNothing) {
  if (PluginLibrary::loaded_in_this_process()) GTEST_SKIP() << "needs a process of its own";
  PluginLibrary& plugin = PluginLibrary::built();
  MarkingExifTool marking;
  EXPECT_FALSE(plugin.init(nullptr));
  // The byte 0xff occurs nowhere in valid UTF-8.
  EXPECT_FALSE(plugin.init("/tmp/\xff/exiftool"));
  EXPECT_EQ(plugin.take(plugin.selftest()).value(), "failed: the bundled ExifTool script isn't in place");
  EXPECT_FALSE(marking.started());
}

}  // namespace
}  // namespace phorvex
