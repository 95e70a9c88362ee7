#include "app/src/editing/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/src/core/error.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(TextFileTest, WritesAndReplacesWithoutLeftovers) {
  TempDir dir;
  const auto path = dir / "out.csv";
  EXPECT_TRUE(write_text_file(path.string(), "a,b\n\"é\",2\n").is_null());
  EXPECT_EQ(read_file(path), "a,b\n\"é\",2\n");
  ::chmod(path.c_str(), 0640);
  write_text_file(path.string(), "short");
  EXPECT_EQ(read_file(path), "short");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // a replaced file keeps its permissions
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(TextFileTest, ALinkKeepsPointingAtTheFileItWrites) {
  TempDir dir;
  write_file(dir / "real.csv", "old");
  std::filesystem::create_symlink(dir / "real.csv", dir / "link.csv");
  write_text_file((dir / "link.csv").string(), "new");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.csv"));
  EXPECT_EQ(read_file(dir / "real.csv"), "new");
}

TEST(TextFileTest, FailuresCarryTheSystemsText) {
  TempDir dir;
  try {
    write_text_file((dir / "missing" / "out.csv").string(), "x");
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "couldn't write file: No such file or directory");
  }
  try {
    write_text_file(dir.path().string(), "x");
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "couldn't write file: Is a directory");
  }
}

}  // namespace
}  // namespace phorvex
