/*
 * Builds a temporary tree with files inside, beside and linked out of a thumbnail folder, then
 * asks asset_in_folder for each and checks which are served.
 */
#include "tests/server/asset_path.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;

TEST(AssetPathTest, ServesOnlyRegularFilesInsideTheThumbnailFolder) {
  testing::TempDir dir;
  fs::path thumbs = dir / "thumbnails";
  fs::create_directories(thumbs / "sub");
  testing::write_file(thumbs / "1-abc.jpg", "jpeg");
  testing::write_file(thumbs / "sub" / "2.jpg", "jpeg");
  testing::write_file(dir / "catalog.sqlite", "db");
  // Shares the text prefix "thumbnails" with the served folder; only the "/" added before the
  // prefix comparison keeps 3.jpg out.
  fs::create_directories(dir / "thumbnails-old");
  testing::write_file(dir / "thumbnails-old" / "3.jpg", "jpeg");
  fs::create_symlink(dir / "catalog.sqlite", thumbs / "link.jpg");

  EXPECT_EQ(asset_in_folder(thumbs, thumbs / "1-abc.jpg"), fs::canonical(thumbs / "1-abc.jpg"));
  EXPECT_TRUE(asset_in_folder(thumbs, thumbs / "sub" / "2.jpg"));
  EXPECT_FALSE(asset_in_folder(thumbs, dir / "catalog.sqlite"));
  EXPECT_FALSE(asset_in_folder(thumbs, thumbs / ".." / "catalog.sqlite"));
  EXPECT_FALSE(asset_in_folder(thumbs, dir / "thumbnails-old" / "3.jpg"));
  // Resolves to catalog.sqlite, whose parent is outside the folder.
  EXPECT_FALSE(asset_in_folder(thumbs, thumbs / "link.jpg"));
  EXPECT_FALSE(asset_in_folder(thumbs, thumbs / "sub"));
  EXPECT_FALSE(asset_in_folder(thumbs, thumbs / "missing.jpg"));
  // Refused for being relative, before any path is resolved.
  EXPECT_FALSE(asset_in_folder(thumbs, "1-abc.jpg"));
}

}  // namespace
}  // namespace phorvex
