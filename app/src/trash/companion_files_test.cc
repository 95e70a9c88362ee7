#include "app/src/trash/companion_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace phorvex {
namespace {

// Who claims a sidecar, looked at in the folder as it is: a file of the same stem (letter case
// counts) other than the photo and the sidecar, and not an ExifTool backup.
TEST(SidecarIsClaimedNowTest, AFileOfTheSameStemClaimsItButThePhotoAndBackupsDoNot) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // besides the photo and the sidecar
    std::string photo, sidecar;
    bool claimed;
  };
  const Case cases[] = {
      {"nothing else", {"IMG_10.jpg", "IMG_1x.jpg", "IMG.jpg"}, "IMG_1.CR2", "IMG_1.xmp", false},
      {"the JPEG of the pair", {"IMG_1.JPG"}, "IMG_1.CR2", "IMG_1.xmp", true},
      {"a name differing in case", {"img_1.jpg"}, "IMG_1.CR2", "IMG_1.xmp", false},
      {"a backup", {"IMG_1.CR2_original", "IMG_1.JPG_original"}, "IMG_1.CR2", "IMG_1.xmp", false},
      {"a file without extension", {"IMG_1"}, "IMG_1.CR2", "IMG_1.xmp", true},
      {"a longer name of that stem", {"IMG_1.x.jpg"}, "IMG_1.CR2", "IMG_1.xmp", false},
      {"a stem with a dot", {"a.b.jpg", "a.jpg"}, "a.b.CR2", "a.b.xmp", true},
      {"a hidden photo's pair", {".IMG_1.jpg"}, ".IMG_1.CR2", ".IMG_1.xmp", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    for (const std::string& name : c.files) testing::write_file(dir / name, name);
    testing::write_file(dir / c.photo, "photo");
    testing::write_file(dir / c.sidecar, "sidecar");
    EXPECT_EQ(sidecar_is_claimed_now((dir / c.sidecar).string(), (dir / c.photo).string()), c.claimed);
    // The folder is looked at again each time: a file that arrives claims it at once.
    testing::write_file(dir / (fs::path(c.sidecar).stem().string() + ".tif"), "arrived");
    EXPECT_TRUE(sidecar_is_claimed_now((dir / c.sidecar).string(), (dir / c.photo).string()));
  }
  EXPECT_TRUE(sidecar_is_claimed_now("/nonexistent-folder/IMG_1.xmp", "/nonexistent-folder/IMG_1.CR2"));
}

}  // namespace
}  // namespace phorvex
