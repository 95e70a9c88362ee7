#include "app/src/editing/export_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/src/core/error.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(ExportCopyTest, NamePartsAndNumberedNames) {
  struct Case {
    const char* filename;
    const char* second;
  };
  for (const Case& c : {Case{"IMG_0001.JPG", "IMG_0001 (2).JPG"}, Case{"scan", "scan (2)"},
                        Case{"archive.tar.gz", "archive.tar (2).gz"},
                        Case{".hidden", ".hidden (2)"}, Case{"odd.", "odd (2)."}}) {
    EXPECT_EQ(numbered_name(name_parts(c.filename), 2), c.second) << c.filename;
  }
}

TEST(ExportCopyTest, CollisionsTakeTheNextFreeNumber) {
  TempDir src, dest;
  write_file(src / "IMG_0001.JPG", "first");
  write_file(dest / "IMG_0001 (2).JPG", "already there");
  std::set<std::string> used;
  const std::string from = (src / "IMG_0001.JPG").string();
  EXPECT_EQ(copy_into_folder(from, dest.path().string(), "IMG_0001.JPG", used), "IMG_0001.JPG");
  EXPECT_EQ(copy_into_folder(from, dest.path().string(), "IMG_0001.JPG", used),
            "IMG_0001 (3).JPG");
  EXPECT_EQ(read_file(dest / "IMG_0001 (2).JPG"), "already there");
  EXPECT_EQ(read_file(dest / "IMG_0001 (3).JPG"), "first");
  // A name used earlier in the same call counts as taken even when its file is gone.
  std::filesystem::remove(dest / "IMG_0001.JPG");
  EXPECT_EQ(copy_into_folder(from, dest.path().string(), "IMG_0001.JPG", used),
            "IMG_0001 (4).JPG");
  // A dangling symbolic link is an entry too, and is never written through.
  std::filesystem::create_symlink(src / "nowhere", dest / "scan");
  std::set<std::string> fresh;
  EXPECT_EQ(copy_into_folder(from, dest.path().string(), "scan", fresh), "scan (2)");
  EXPECT_FALSE(std::filesystem::exists(src / "nowhere"));
}

TEST(ExportCopyTest, FailuresCarryTheSystemsTextAndLeaveNothing) {
  TempDir src, dest;
  std::set<std::string> used;
  try {
    copy_into_folder((src / "missing.jpg").string(), dest.path().string(), "missing.jpg", used);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "couldn't copy file: No such file or directory");
  }
  write_file(src / "a.jpg", "x");
  try {
    copy_into_folder((src / "a.jpg").string(), (dest / "no-folder").string(), "a.jpg", used);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "couldn't copy file: No such file or directory");
  }
  // Something that is not a regular file in a photo's place fails at once.
  ASSERT_EQ(::mkfifo((src / "fifo.jpg").c_str(), 0600), 0);
  std::filesystem::create_directory(src / "folder.jpg");
  for (const char* name : {"fifo.jpg", "folder.jpg"}) {
    try {
      copy_into_folder((src / name).string(), dest.path().string(), name, used);
      ADD_FAILURE() << name;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "couldn't copy file: Invalid argument") << name;
    }
  }
  EXPECT_TRUE(used.empty());
  EXPECT_TRUE(std::filesystem::is_empty(dest.path()));
}

}  // namespace
}  // namespace phorvex
