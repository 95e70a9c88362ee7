#include "app/platform/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using testing::error_message;

TEST(RegularFileTest, OnlyRegularFilesAreReadAndNothingBlocks) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "a.jpg";
  testing::write_file(file, std::string("\xFF\xD8 bytes\0 and more", 17));
  const fs::path fifo = dir.path() / "fifo.jpg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path folder = dir.path() / "folder.jpg";
  fs::create_directory(folder);
  const fs::path link = dir.path() / "link.jpg";
  fs::create_symlink(file, link);
  const fs::path link_to_fifo = dir.path() / "link-to-fifo.jpg";
  fs::create_symlink(fifo, link_to_fifo);

  EXPECT_EQ(read_regular_file(file, Links::kRefuse), std::string("\xFF\xD8 bytes\0 and more", 17));
  EXPECT_EQ(read_regular_file(link, Links::kFollow), read_regular_file(file, Links::kRefuse));
  testing::write_file(dir.path() / "empty", "");
  EXPECT_EQ(read_regular_file(dir.path() / "empty", Links::kFollow), "");

  struct Case {
    fs::path path;
    Links links;
    std::string message;
  } cases[] = {
      {fifo, Links::kFollow, "Not a regular file: " + fifo.string()},
      {fifo, Links::kRefuse, "Not a regular file: " + fifo.string()},
      {folder, Links::kFollow, "Not a regular file: " + folder.string()},
      {"/dev/zero", Links::kFollow, "Not a regular file: /dev/zero"},
      {link_to_fifo, Links::kFollow, "Not a regular file: " + link_to_fifo.string()},
      {link, Links::kRefuse, "Too many levels of symbolic links"},
      {dir.path() / "missing.jpg", Links::kFollow, "No such file or directory"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_message([&] { read_regular_file(c.path, c.links); }), c.message) << c.path;
  }

  // A path handed to another program: only something that is there and not a regular file fails.
  EXPECT_EQ(error_message([&] { refuse_special_file(file); }), "(no error)");
  EXPECT_EQ(error_message([&] { refuse_special_file(link); }), "(no error)");
  EXPECT_EQ(error_message([&] { refuse_special_file(dir.path() / "missing.jpg"); }), "(no error)");
  EXPECT_EQ(error_message([&] { refuse_special_file(link_to_fifo); }),
            "Not a regular file: " + link_to_fifo.string());
  EXPECT_EQ(error_message([&] { refuse_special_file(folder); }), "Not a regular file: " + folder.string());
}

}  // namespace
}  // namespace phorvex
