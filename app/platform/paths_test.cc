#include "app/platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/exiftool_testing.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(PrivateTempDirTest, WithoutARuntimeFolderItIsMadeUnderANameNobodyCouldTakeFirst) {
  testing::TempDir tmp;
  ScopedEnv tmpdir("TMPDIR", tmp.path().string());
  ScopedEnv runtime("XDG_RUNTIME_DIR", "", true);
  // Another local user prepares the name that used to be predictable.
  fs::path guessed = tmp.path() / ("phorvex-" + std::to_string(::geteuid()));
  fs::create_directory(guessed);
  fs::permissions(guessed, fs::perms::all);

  fs::path dir = paths::private_temp_dir();
  EXPECT_EQ(dir.parent_path(), tmp.path());
  EXPECT_NE(dir, guessed);
  EXPECT_EQ(dir.filename().string().rfind("phorvex-", 0), 0u) << dir;
  EXPECT_EQ(dir.filename().string().size(), std::string("phorvex-XXXXXX").size()) << dir;
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_EQ(paths::private_temp_dir(), dir);  // one folder for the process

  // A folder that stopped being private is put right or refused, never used as it is.
  fs::permissions(dir, fs::perms::all);
  EXPECT_EQ(paths::private_temp_dir(), dir);
  EXPECT_EQ(mode_of(dir), 0700u);
}

TEST(PrivateTempDirTest, TheRuntimeFolderIsUsedWhenItIsOurs) {
  testing::TempDir runtime_dir;
  ScopedEnv runtime("XDG_RUNTIME_DIR", runtime_dir.path().string());
  fs::path dir = paths::private_temp_dir();
  EXPECT_EQ(dir, runtime_dir.path() / "phorvex");
  EXPECT_EQ(mode_of(dir), 0700u);
}

}  // namespace
}  // namespace phorvex
