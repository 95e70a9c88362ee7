#include "app/src/editing/file_claims.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;

// Paths are one file when they reach one file, whatever their text; a file not yet created is
// the same file as it will be once it exists.
TEST(FileClaimsTest, PathsAreKnownByTheFileTheyReach) {
  testing::TempDir dir;
  fs::create_directories(dir / "real");
  testing::write_file(dir / "real" / "a.jpg", "a");
  testing::write_file(dir / "real" / "b.jpg", "b");
  fs::create_directory_symlink(dir / "real", dir / "link");
  fs::create_hard_link(dir / "real" / "a.jpg", dir / "real" / "hard.jpg");
  fs::create_symlink(dir / "real" / "a.jpg", dir / "alias.jpg");
  const fs::path a = dir / "real" / "a.jpg";
  struct Case {
    fs::path other;
    bool same;
  };
  const Case cases[] = {
      {dir / "link" / "a.jpg", true},         // through a linked folder
      {dir / "real" / "." / "a.jpg", true},   // another spelling
      {dir / "real" / "hard.jpg", true},      // a hard link
      {dir / "alias.jpg", true},              // a link to the file
      {dir / "real" / "b.jpg", false},
      {dir / "real" / "A.jpg", false},        // letter case counts
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_file(file_identity_keys(a.string()), file_identity_keys(c.other.string())), c.same)
        << c.other;
  }

  const fs::path side = dir / "real" / "a.xmp";
  const std::set<std::string> before = file_identity_keys((dir / "link" / "a.xmp").string());
  testing::write_file(side, "x");
  EXPECT_TRUE(same_file(before, file_identity_keys(side.string())));
}

}  // namespace
}  // namespace phorvex
