#include "app/platform/desktop_trash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/src/core/error.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace phorvex {
namespace {

using testing::read_file;
using testing::ScopedHome;
using testing::TempDir;
using testing::write_file;

// Standard output of a shell command, or "" when it can't run.
std::string command_output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  ::pclose(pipe);
  return out;
}

std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''"; else out += c;
  }
  return out + "'";
}

fs::path info_of(const fs::path& trashed) {
  return trashed.parent_path().parent_path() / "info" / (trashed.filename().string() + ".trashinfo");
}

bool exists_no_follow(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

class DesktopTrashTest : public ::testing::Test {
 protected:
  ScopedHome home_;
  TempDir photos_;
  fs::path home_trash() const { return home_.path() / ".local/share/Trash"; }
};

// Names with blanks, "%" and non-ASCII land in the home's Trash with their original path, as a
// second reader of the Trash lists it.
TEST_F(DesktopTrashTest, HomeTrashRecordsOriginalPathsThatOtherReadersList) {
  const std::pair<std::string, std::string> names[] = {
      {"with blank.jpg", "with%20blank.jpg"},
      {"100%.jpg", "100%25.jpg"},
      {"Z\u00fcrich \u00e9t\u00e9.jpg", "Z%C3%BCrich%20%C3%A9t%C3%A9.jpg"},
  };
  for (const auto& [name, encoded] : names) {
    SCOPED_TRACE(name);
    const fs::path photo = photos_ / name;
    write_file(photo, "bytes of " + name);
    const fs::path trashed = move_to_trash(photo.string());
    EXPECT_EQ(trashed.parent_path(), home_trash() / "files");
    EXPECT_FALSE(exists_no_follow(photo));
    EXPECT_EQ(read_file(trashed), "bytes of " + name);
    const std::string info = read_file(info_of(trashed));
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + photos_.path().string() + "/" + encoded +
                             "\nDeletionDate=",
                         0),
              0u)
        << info;
  }
  const std::string listed = command_output("HOME=" + shell_quote(home_.path().string()) + " trash-list");
  for (const auto& [name, encoded] : names) {
    EXPECT_NE(listed.find((photos_ / name).string()), std::string::npos) << listed;
  }
}

// An item of the same name already put there by the desktop's own trash call stays untouched;
// both are listed with the same original path.
TEST_F(DesktopTrashTest, SameNameAsAnotherProgramsItemGetsItsOwnName) {
  const fs::path photo = photos_ / "IMG_1.JPG";
  write_file(photo, "first");
  const std::string env = "HOME=" + shell_quote(home_.path().string()) + " ";
  ASSERT_EQ(std::system((env + "gio trash " + shell_quote(photo.string())).c_str()), 0);
  const fs::path theirs = home_trash() / "files/IMG_1.JPG";
  ASSERT_EQ(read_file(theirs), "first");
  const std::string their_info = read_file(info_of(theirs));

  write_file(photo, "second");
  const fs::path ours = move_to_trash(photo.string());
  EXPECT_NE(ours, theirs);
  EXPECT_EQ(read_file(ours), "second");
  EXPECT_EQ(read_file(theirs), "first");
  EXPECT_EQ(read_file(info_of(theirs)), their_info);

  const std::string listed = command_output(env + "trash-list");
  size_t first = listed.find(photo.string());
  ASSERT_NE(first, std::string::npos) << listed;
  EXPECT_NE(listed.find(photo.string(), first + 1), std::string::npos) << listed;
}

// A file on another mount goes to that mount's own Trash, with its path relative to the mount.
TEST_F(DesktopTrashTest, FileOnAnotherMountGoesToThatMountsTrash) {
  struct stat shm, tmp;
  if (::stat("/dev/shm", &shm) != 0 || ::stat(home_.path().c_str(), &tmp) != 0 ||
      shm.st_dev == tmp.st_dev || ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "/dev/shm is not a separate writable mount here";
  }
  const fs::path volume_trash = fs::path("/dev/shm") / (".Trash-" + std::to_string(::geteuid()));
  const bool had_trash = fs::exists(volume_trash);
  const fs::path dir = fs::path("/dev/shm") / ("phorvex-trash-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path photo = dir / "on volume %.jpg";
  write_file(photo, "volume");

  const fs::path trashed = move_to_trash(photo.string());
  EXPECT_EQ(trashed.parent_path(), volume_trash / "files");
  struct stat st;
  ASSERT_EQ(::lstat(volume_trash.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string info = read_file(info_of(trashed));
  EXPECT_NE(info.find("\nPath=" + dir.filename().string() + "/on%20volume%20%25.jpg\n"),
            std::string::npos)
      << info;

  EXPECT_EQ(put_back_from_trash(trashed.string(), photo.string()), 0);
  EXPECT_EQ(read_file(photo), "volume");
  EXPECT_FALSE(exists_no_follow(info_of(trashed)));
  fs::remove_all(dir);
  if (!had_trash) fs::remove_all(volume_trash);
}

// A trash folder that is a link is refused instead of being followed.
TEST_F(DesktopTrashTest, RefusesATrashFolderThatIsALink) {
  TempDir elsewhere;
  fs::create_directories(home_.path() / ".local/share");
  fs::create_directory_symlink(elsewhere.path(), home_trash());
  const fs::path photo = photos_ / "a.jpg";
  write_file(photo, "a");
  EXPECT_NE(testing::error_message([&] { move_to_trash(photo.string()); }), "(no error)");
  EXPECT_EQ(read_file(photo), "a");
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST_F(DesktopTrashTest, MissingFileFailsWithTheSystemsText) {
  EXPECT_EQ(testing::error_message([&] { move_to_trash((photos_ / "gone.jpg").string()); }),
            "No such file or directory");
  EXPECT_TRUE(!fs::exists(home_trash() / "info") || fs::is_empty(home_trash() / "info"));
}

// Putting back never replaces what is at the former path, a dangling link included.
TEST_F(DesktopTrashTest, PutBackNeverReplaces) {
  struct Case {
    const char* what;
    void (*occupy)(const fs::path&);
  };
  const Case cases[] = {
      {"a new file", [](const fs::path& p) { write_file(p, "new"); }},
      {"a dangling link", [](const fs::path& p) { fs::create_symlink("/nonexistent/target", p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path photo = photos_ / "p.jpg";
    write_file(photo, "old");
    const fs::path trashed = move_to_trash(photo.string());
    c.occupy(photo);
    EXPECT_EQ(put_back_from_trash(trashed.string(), photo.string()), EEXIST);
    EXPECT_EQ(read_file(trashed), "old");
    EXPECT_TRUE(exists_no_follow(info_of(trashed)));
    fs::remove(photo);
    EXPECT_EQ(put_back_from_trash(trashed.string(), photo.string()), 0);
    EXPECT_EQ(read_file(photo), "old");
    EXPECT_FALSE(exists_no_follow(info_of(trashed)));
    fs::remove(photo);
  }
}

}  // namespace
}  // namespace phorvex
