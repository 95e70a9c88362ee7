// The preview host with the built plug-in, end to end: each case runs phorvex-preview in a process
// of its own (the plug-in keeps set-once state) and reads its text description or picture.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/platform/process_runner.h"
#include "app/platform/plugin_registry.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/images/jpeg_codec.h"
#include "app/src/images/image_decoder.h"
#include "tests/exiftool_testing.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The first is the program each case starts; the second is a folder, not a library. The library
// inside it is libphorvex-quicklook.so, which some cases copy elsewhere on its own.
const fs::path kHost = testing::binary_dir() / "phorvex-preview";
const fs::path kPlugin = testing::binary_dir() / "quicklook";

// One finished run of the host. An empty text can mean that no text file was written, so check the
// process before reading anything into the text.
struct Shown {
  ProcessOutput process;
  std::string text;
};

// Puts the extra arguments first, then --text with its target, and the photo last. The text is
// read back before return because the output folder lives only as long as this call. Pass no
// --plugin in extra to make the host choose the plug-in from the registry.
Shown show(const std::vector<std::string>& extra, const fs::path& file) {
  TempDir out;
  std::vector<std::string> args = extra;
  args.insert(args.end(), {"--text", (out / "view.txt").string(), file.string()});
  Shown s{run_process(kHost.string(), args), ""};
  std::error_code ec;
  // The error_code overload doesn't throw, so a host that failed early gives an empty text and the
  // caller's own assertion can report its standard error.
  if (fs::exists(out / "view.txt", ec)) s.text = testing::read_file(out / "view.txt");
  return s;
}

// Matches only where a line begins: at the very start of the text, or right after a newline. The
// same words in the middle of a line don't count.
bool has_line_starting(const std::string& text, const std::string& start) {
  return text.starts_with(start) || text.find("\n" + start) != std::string::npos;
}

TEST(PreviewHostTest, AFileWithAFocusBoxThroughThePlugin) {
  // A fresh configuration folder keeps the settings and registrations of the person running the
  // tests out of the result.
  testing::TempDir config;
  testing::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
  Shown s = show({"--plugin", kPlugin.string()}, testing::fixtures_dir() / "Canon1DmkIII.jpg");
  ASSERT_TRUE(s.process.success()) << s.process.stderr_bytes;
  EXPECT_EQ(s.process.stdout_bytes, "");  // nothing on standard output
  EXPECT_TRUE(has_line_starting(s.text, "header-title\t")) << s.text;
  EXPECT_NE(s.text.find("MAKER NOTES \u2014 CANON"), std::string::npos);
  EXPECT_NE(s.text.find("checkbox\t"), std::string::npos);
  // The text says focus=none when no box is drawn, so its absence here means the box got a
  // rectangle.
  EXPECT_EQ(s.text.find("focus=none"), std::string::npos) << s.text;
}

// Without XDG_RUNTIME_DIR the plug-in's private folder is made in TMPDIR; it goes with the host.
TEST(PreviewHostTest, NoTemporaryFolderOutlivesTheHost) {
  testing::TempDir config, tmp;
  testing::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
  testing::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
  testing::ScopedEnv runtime("XDG_RUNTIME_DIR", "", true);
  Shown s = show({"--plugin", kPlugin.string()}, testing::fixtures_dir() / "Canon.jpg");
  ASSERT_TRUE(s.process.success()) << s.process.stderr_bytes;
  EXPECT_TRUE(has_line_starting(s.text, "header-title\t")) << s.text;
  // The listing is taken after show returns, when the host has ended and show's own output folder
  // is gone. Names are collected instead of counted so that a failure prints what was left.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(tmp.path())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{});
}

// Takes the text and the picture from the same run, so the rectangle read from one can be looked
// up in the other. Its units are used directly as pixels, without any scale.
TEST(PreviewHostTest, TheFocusBoxIsDrawnWhereItsValuesPutIt) {
  testing::TempDir config;
  testing::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
  TempDir out;
  fs::path photo = testing::fixtures_dir() / "Canon1DmkIII.jpg";
  ProcessOutput run = run_process(kHost.string(), {"--plugin", kPlugin.string(), "--png", (out / "view.png").string(),
                                                   "--text", (out / "view.txt").string(), photo.string()});
  ASSERT_TRUE(run.success()) << run.stderr_bytes;
  std::string text = testing::read_file(out / "view.txt");
  size_t at = text.find("focus=");
  ASSERT_NE(at, std::string::npos);
  double x = 0, y = 0, w = 0, h = 0;
  // sscanf returns how many numbers it converted. A text of focus=none converts nothing and stops
  // the case here, before a pixel is looked up.
  ASSERT_EQ(std::sscanf(text.c_str() + at, "focus=%lf,%lf,%lf,%lf", &x, &y, &w, &h), 4) << text;
  std::string png = testing::read_file(out / "view.png");
  Image image = decode_image(png);
  // Copies the first three channels and leaves out any alpha. They are widened to int so that a
  // failed comparison prints numbers, not characters.
  auto pixel = [&](int px, int py) {
    const uint8_t* p = image.pixel(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // The same numbers as Palette::accent_strong, repeated by hand; change them together.
  const std::vector<int> accent{240, 180, 99};
  // The 2-unit accent line runs 1 unit inside the box's edge.
  EXPECT_EQ(pixel(static_cast<int>(std::ceil(x)), static_cast<int>(y + h / 2)), accent);
  // Rounding inwards picks a pixel wholly covered by the line, free of edge blending. With x =
  // 10.4 and w = 20 the box ends at 30.4, so this samples column 29, while the left side samples
  // column 11. Sampling halfway along a side stays away from the corners.
  EXPECT_EQ(pixel(static_cast<int>(std::floor(x + w)) - 1, static_cast<int>(y + h / 2)), accent);
  EXPECT_EQ(pixel(static_cast<int>(x + w / 2), static_cast<int>(std::ceil(y))), accent);
}

TEST(PreviewHostTest, AnUnbreakableLensNameWrapsInsideThePanel) {
  // A lens name and a caption with no break opportunity: both wrap inside the value column, clear
  // of their labels and of the panel's right inset, and the picture is kept for people to look at.
  TempDir dir, config;
  testing::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
  // ExifTool rewrites the file in place, so the case works on a copy and the shared fixture stays
  // as it is.
  fs::path photo = testing::copy_fixture("Canon1DmkIII.jpg", dir.path());
  testing::use_bundled_exiftool();
  ExifToolCommand set = exiftool_command_inner();
  // The lens name comes to 2 + 90 + 4 = 96 characters and the caption to 80, neither with a space.
  // -overwrite_original stops ExifTool from leaving a backup beside the photo.
  set.arg("-LensModel=EF" + std::string(90, 'W') + "-USM").arg("-XMP-dc:Description=" + std::string(80, 'M'))
      .arg("-overwrite_original").arg(photo.string());
  ASSERT_TRUE(set.output().success());
  // These must agree with the 1180x2000 passed to --size below; the size check after decoding
  // catches a mismatch. The height leaves room for the wrapped rows.
  const int width = 1180, height = 2000;
  fs::path artifacts = testing::source_dir() / "test-artifacts";
  fs::create_directories(artifacts);
  fs::path png = artifacts / "preview-long-lens.png";
  ProcessOutput run = run_process(kHost.string(), {"--plugin", kPlugin.string(), "--size", "1180x2000", "--png",
                                                   png.string(), "--text", (dir / "view.txt").string(), photo.string()});
  ASSERT_TRUE(run.success()) << run.stderr_bytes;
  std::string text = testing::read_file(dir / "view.txt");
  Image image = decode_image(testing::read_file(png));
  ASSERT_EQ(image.size(), (Size{width, height}));
  // The panel is the rightmost 340 units, so it starts at 1180 - 340 = 840. Horizontal positions
  // in the text count from the panel's left edge and need this added; vertical ones are used as
  // they are.
  const int panel_x = width - 340;
  // True when each pixel from (x0, y0) up to but not including (x1, y1) is exactly Palette::panel.
  // An empty rectangle is also true, so callers must pass one with some area for the answer to
  // mean anything.
  auto background = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = image.pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        if (p[0] != 33 || p[1] != 30 || p[2] != 27) return false;  // the panel colour
      }
    }
    return true;
  };
  // Columns 1161 to 1179 over the full height, so an overflow in any row fails, not just in the
  // two rows examined below.
  EXPECT_TRUE(background(width - 19, 0, width, height)) << "text in the panel's right inset";
  // The tabs on both sides make the search match a whole field, not a word within a longer value.
  for (const char* label : {"\tLens\t", "\tCaption\t"}) {
    size_t at = text.find(label);
    ASSERT_NE(at, std::string::npos) << label << "\n" << text;
    // On the first line rfind gives npos, and adding 1 wraps it to 0, the start of the text.
    size_t line_start = text.rfind('\n', at) + 1;
    double fx, fy, fw, fh, lx, ly, lw, lh, vx, vy, vw, vh;
    std::string line = text.substr(line_start, text.find('\n', at) - line_start);
    size_t lpos = line.find("label="), vpos = line.find("value=");
    // The row's own frame begins after the line's first four characters; the label and value
    // frames are found by their names.
    ASSERT_EQ(std::sscanf(line.c_str() + 4, "%lf,%lf,%lf,%lf", &fx, &fy, &fw, &fh), 4) << line;
    ASSERT_EQ(std::sscanf(line.c_str() + lpos, "label=%lf,%lf,%lf,%lf", &lx, &ly, &lw, &lh), 4) << line;
    ASSERT_EQ(std::sscanf(line.c_str() + vpos, "value=%lf,%lf,%lf,%lf", &vx, &vy, &vw, &vh), 4) << line;
    // Stops the case if the row runs past the bottom, because the pixel check below would then
    // read rows outside the picture.
    ASSERT_LE(fy + fh, height) << line;
    EXPECT_GT(vh, 3 * lh) << line;  // wrapped over several lines
    EXPECT_LE(vw, 190) << line;
    // Between the label and the value nothing is drawn, over the row's whole height.
    EXPECT_TRUE(background(panel_x + static_cast<int>(std::ceil(lx + lw)) + 1, static_cast<int>(fy),
                           panel_x + static_cast<int>(std::floor(vx)) - 1, static_cast<int>(fy + fh)))
        << line;
  }
}

TEST(PreviewHostTest, APluginFolderWithoutExifToolShowsThePerlMessageAndTheFallbackPicture) {
  TempDir bare;
  // Only the library is copied, so whatever else the built folder holds beside it is not there for
  // the plug-in to find.
  fs::copy_file(kPlugin / "libphorvex-quicklook.so", bare / "libphorvex-quicklook.so");
  TempDir config;
  testing::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
  Shown s = show({"--plugin", bare.path().string()}, testing::fixtures_dir() / "Canon1DmkIII.jpg");
  // A failed inspection is reported inside the panel, so the host still exits successfully.
  ASSERT_TRUE(s.process.success()) << s.process.stderr_bytes;
  // The prefix stops before the fourth number, leaving the title's height free to vary with the
  // font.
  EXPECT_TRUE(has_line_starting(s.text, "header-title\t20,18,300,"));
  EXPECT_NE(s.text.find("note\t"), std::string::npos);
  EXPECT_NE(s.text.find("Phorvex couldn't load the system Perl library"), std::string::npos);
  EXPECT_NE(s.text.find("photo\timage="), std::string::npos) << s.text;  // our own decoders
  EXPECT_NE(s.text.find("focus=none"), std::string::npos);  // a failed inspection draws no box
}

TEST(PreviewHostTest, AnUprightPictureOnBothRoads) {
  // A 60 x 40 JPEG marked orientation 6 shows 40 wide and 60 high whichever road made it.
  TempDir dir;
  fs::path photo = dir / "turned.jpg";
  // The pixels don't matter here, only the unequal sides: the stored picture is wider than it is
  // high.
  testing::write_file(photo, encode_jpeg(Image(60, 40), 90));
  testing::use_bundled_exiftool();
  ExifToolCommand set = exiftool_command_inner();
  // With -n ExifTool takes 6 as the stored number instead of looking for an orientation of that
  // name.
  set.arg("-n").arg("-Orientation=6").arg("-overwrite_original").arg(photo.string());
  set.output();
  TempDir bare;
  fs::copy_file(kPlugin / "libphorvex-quicklook.so", bare / "libphorvex-quicklook.so");
  // The full folder takes the road through ExifTool; the bare one has only the library and falls
  // back to its own decoders.
  for (const fs::path& plugin : {kPlugin, bare.path()}) {
    Shown s = show({"--plugin", plugin.string()}, photo);
    ASSERT_TRUE(s.process.success()) << s.process.stderr_bytes;
    size_t at = s.text.find("photo\timage=");
    ASSERT_NE(at, std::string::npos) << s.text;
    unsigned w = 0, h = 0;
    ASSERT_EQ(std::sscanf(s.text.c_str() + at, "photo\timage=%ux%u", &w, &h), 2);
    // Compares the sides instead of asking for 40 by 60, so a scaled picture passes too. If the
    // orientation were ignored, 60 by 40 would fail.
    EXPECT_LT(w, h) << plugin << "\n" << s.text;
  }
}

// A path that doesn't exist is still a successful run: the panel keeps the file's name as its
// title and the photo area shows a placeholder.
TEST(PreviewHostTest, ErrorsOfTheCoreShowUnderTheName) {
  TempDir config;
  testing::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
  Shown missing = show({"--plugin", kPlugin.string()}, "/nonexistent/IMG_9.JPG");
  ASSERT_TRUE(missing.process.success());
  EXPECT_NE(missing.text.find("header-title\t20,18,300,"), std::string::npos);
  EXPECT_NE(missing.text.find("IMG_9.JPG"), std::string::npos);
  EXPECT_NE(missing.text.find("photo\tplaceholder=No preview"), std::string::npos) << missing.text;
}

// Three runs share one configuration folder and build on each other: nothing registered, then
// registered, then switched off. The two refusals both exit with 1, so the message on standard
// error is what tells them apart.
TEST(PreviewHostTest, TheRegistryDecidesWhichPluginLoads) {
  TempDir config;
  testing::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
  fs::path photo = testing::fixtures_dir() / "Canon.jpg";
  Shown none = show({}, photo);
  EXPECT_EQ(none.process.exit_code, 1);
  EXPECT_NE(none.process.stderr_bytes.find("Phorvex Preview isn't registered with this desktop"), std::string::npos);

  std::string tool = (testing::binary_dir() / "phorvex-plugins").string();
  // Registers the folder under the plug-in's identifier, which the later ignore call must repeat
  // exactly to reach the same entry.
  ASSERT_TRUE(run_process(tool, {"-a", kPlugin.string(), "-i", "com.kestrane.app.quicklook"}).success());
  Shown registered = show({}, photo);
  EXPECT_TRUE(registered.process.success()) << registered.process.stderr_bytes;

  ASSERT_TRUE(run_process(tool, {"-e", "ignore", "-i", "com.kestrane.app.quicklook"}).success());
  Shown off = show({}, photo);
  EXPECT_EQ(off.process.exit_code, 1);
  EXPECT_NE(off.process.stderr_bytes.find("Phorvex Preview is switched off. Turn it on in Phorvex Settings"),
            std::string::npos);
}

// Registrations left behind by an old copy (a folder that is gone, one whose library is now a
// FIFO, one without a library) come first: the host passes over them and loads the good one.
TEST(PreviewHostTest, ARegistrationThatFailsToLoadIsPassedOver) {
  TempDir config, stale;
  testing::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
  fs::create_directories(stale / "fifo");
  // Opening a FIFO for reading normally blocks until a writer appears, so a host that opened it
  // without checking its type could hang here instead of failing.
  ASSERT_EQ(::mkfifo((stale / "fifo" / "libphorvex-quicklook.so").c_str(), 0600), 0);
  fs::create_directories(stale / "empty");
  fs::create_directories(config / "phorvex");
  const std::string id = "com.kestrane.app.quicklook";
  // Each line holds a state, the identifier and a folder, separated by tabs. The good folder comes
  // last, so the host has to get past three bad ones, including the one marked use.
  testing::write_file(config / "phorvex" / "plugins",
                      "none\t" + id + "\t" + (stale / "gone").string() + "\n" +
                      "use\t" + id + "\t" + (stale / "fifo").string() + "\n" +
                      "none\t" + id + "\t" + (stale / "empty").string() + "\n" +
                      "none\t" + id + "\t" + kPlugin.string() + "\n");
  Shown s = show({}, testing::fixtures_dir() / "Canon.jpg");
  ASSERT_TRUE(s.process.success()) << s.process.stderr_bytes;
  EXPECT_TRUE(has_line_starting(s.text, "header-title\t")) << s.text;
  EXPECT_NE(s.process.stderr_bytes.find((stale / "fifo" / "libphorvex-quicklook.so").string() + " is a named pipe, not a file"),
            std::string::npos)
      << s.process.stderr_bytes;

  // With nothing that loads, the first registration's reason is the answer.
  testing::write_file(config / "phorvex" / "plugins", "none\t" + id + "\t" + (stale / "gone").string() + "\n" +
                                                          "none\t" + id + "\t" + (stale / "empty").string() + "\n");
  Shown none = show({}, testing::fixtures_dir() / "Canon.jpg");
  EXPECT_EQ(none.process.exit_code, 1);
  // Naming the gone folder shows that the first failure is kept, since the empty folder fails
  // after it.
  EXPECT_NE(none.process.stderr_bytes.find("couldn't load the preview plug-in in " + (stale / "gone").string() + ": " +
                                           (stale / "gone" / "libphorvex-quicklook.so").string() +
                                           ": No such file or directory\n"),
            std::string::npos)
      << none.process.stderr_bytes;
}

TEST(PreviewHostTest, AStoredFalseHidesTheBoxAndTheCheckboxStartsOff) {
  TempDir config;
  testing::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
  // The settings folder carries the plug-in's identifier, and the file must be in place before the
  // host starts.
  fs::create_directories(config / "com.kestrane.app.quicklook");
  testing::write_file(config / "com.kestrane.app.quicklook" / "defaults.json", R"({"showFocusPoint": false})");
  // This is the photo whose box is drawn in the first case, so a missing box here comes from the
  // stored setting, not from the file.
  Shown s = show({"--plugin", kPlugin.string()}, testing::fixtures_dir() / "Canon1DmkIII.jpg");
  ASSERT_TRUE(s.process.success());
  EXPECT_NE(s.text.find("Show focus point\toff"), std::string::npos) << s.text;
  EXPECT_NE(s.text.find("focus=none"), std::string::npos);
}

}  // namespace
}  // namespace phorvex
