#include "app/platform/desktop_trash.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/src/core/error.h"
#include "tests/mount_testing.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace phorvex {
namespace {

using testing::read_file;
using testing::ScopedHome;
using testing::ScratchMount;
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

std::string uid_text() { return std::to_string(::geteuid()); }

// The time of the last change of a file's content, to the nanosecond.
std::pair<long, long> mtime_of(const fs::path& p) {
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) return {-1, -1};
  return {static_cast<long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
}

// A file on another disk goes to the Trash at that disk's top, found from its real folder: reached
// through a link from the home, in a folder below the top, or at the top itself. The path in its
// record is relative to the top, a second reader of the Trash lists it where it really was, no
// Trash is made anywhere else, and it can be put back.
TEST_F(DesktopTrashTest, AnotherDisksFilesGoToTheTrashAtItsTop) {
  ScratchMount disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  fs::create_directories(disk / "DCIM/100CANON");
  fs::create_directory_symlink(disk / "DCIM", photos_ / "card");
  const fs::path top_trash = disk / (".Trash-" + uid_text());
  const struct {
    const char* what;
    fs::path given;     // the path the catalog holds
    std::string recorded;
    fs::path real;
  } cases[] = {
      {"through a link", photos_ / "card/100CANON/IMG_1.JPG", "DCIM/100CANON/IMG_1.JPG",
       disk / "DCIM/100CANON/IMG_1.JPG"},
      {"below the top", disk / "DCIM/IMG_2.JPG", "DCIM/IMG_2.JPG", disk / "DCIM/IMG_2.JPG"},
      {"at the top", disk / "IMG 3.JPG", "IMG%203.JPG", disk / "IMG 3.JPG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(c.given, c.what);
    const fs::path trashed = move_to_trash(c.given.string());
    EXPECT_EQ(trashed.parent_path(), top_trash / "files");
    EXPECT_EQ(read_file(trashed), c.what);
    EXPECT_FALSE(exists_no_follow(c.given));
    EXPECT_NE(read_file(info_of(trashed)).find("\nPath=" + c.recorded + "\n"), std::string::npos)
        << read_file(info_of(trashed));
    const std::string listed = command_output("HOME=" + shell_quote(home_.path().string()) + " trash-list");
    EXPECT_NE(listed.find(" " + c.real.string() + "\n"), std::string::npos) << listed;
    EXPECT_EQ(put_back_from_trash(trashed.string(), c.given.string()), 0);
    EXPECT_EQ(read_file(c.given), c.what);
  }
  EXPECT_FALSE(exists_no_follow(disk / "DCIM" / (".Trash-" + uid_text())));
  EXPECT_FALSE(exists_no_follow(disk / "DCIM/100CANON" / (".Trash-" + uid_text())));
  EXPECT_FALSE(exists_no_follow(home_trash()));
}

// The administrator's shared .Trash at a disk's top (sticky, not a link) gets a folder for this
// user, used instead of .Trash-$uid.
TEST_F(DesktopTrashTest, ASharedTrashAtTheTopIsUsed) {
  ScratchMount disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  fs::create_directories(disk / ".Trash");
  ASSERT_EQ(::chmod((disk / ".Trash").c_str(), 01777), 0);
  fs::create_directories(disk / "shoot");
  write_file(disk / "shoot/a.jpg", "a");
  const fs::path trashed = move_to_trash((disk / "shoot/a.jpg").string());
  EXPECT_EQ(trashed, disk / ".Trash" / uid_text() / "files/a.jpg");
  EXPECT_FALSE(exists_no_follow(disk / (".Trash-" + uid_text())));
}

// When the disk's own Trash can't be used (here a .Trash-$uid that is a link), the file goes to
// the home's Trash: copied across with its content and time, recorded with its absolute real path,
// and put back across again. Where the link leads stays untouched.
TEST_F(DesktopTrashTest, AnUnusableDiskTrashFallsBackToTheHomeTrash) {
  ScratchMount disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  TempDir elsewhere;
  fs::create_directory_symlink(elsewhere.path(), disk / (".Trash-" + uid_text()));
  fs::create_directories(disk / "shoot");
  const fs::path photo = disk / "shoot/b.jpg";
  write_file(photo, "b");
  const struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, photo.c_str(), old_times, 0), 0);

  const fs::path trashed = move_to_trash(photo.string());
  EXPECT_EQ(trashed, home_trash() / "files/b.jpg");
  EXPECT_EQ(read_file(trashed), "b");
  EXPECT_EQ(mtime_of(trashed), (std::pair<long, long>{1000000000, 123456789}));
  EXPECT_FALSE(exists_no_follow(photo));
  EXPECT_NE(read_file(info_of(trashed)).find("\nPath=" + photo.string() + "\n"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));

  EXPECT_EQ(put_back_from_trash(trashed.string(), photo.string()), 0);
  EXPECT_EQ(read_file(photo), "b");
  EXPECT_EQ(mtime_of(photo), (std::pair<long, long>{1000000000, 123456789}));
  EXPECT_FALSE(exists_no_follow(trashed));
  EXPECT_FALSE(exists_no_follow(info_of(trashed)));
}

// A file on a read-only disk can't be trashed: the system's text, the file in place, and nothing
// left in any Trash.
TEST_F(DesktopTrashTest, AReadOnlyDiskRefusesAndLeavesNothingBehind) {
  ScratchMount disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  write_file(disk / "c.jpg", "c");
  if (!disk.make_read_only()) GTEST_SKIP() << "can't make the scratch disk read-only here";
  EXPECT_EQ(testing::error_message([&] { move_to_trash((disk / "c.jpg").string()); }),
            "Read-only file system");
  EXPECT_EQ(read_file(disk / "c.jpg"), "c");
  EXPECT_TRUE(fs::is_empty(home_trash() / "files"));
  EXPECT_TRUE(fs::is_empty(home_trash() / "info"));
}

TEST(TrashFolderNameTest, TheDesktopsTrashFolderNames) {
  for (const char* yes : {".Trash", ".Trash-0", ".Trash-1000"}) EXPECT_TRUE(is_trash_folder_name(yes)) << yes;
  for (const char* no : {"Trash", ".trash", ".Trash-", ".Trash-me", ".Trash-1000x", ".Trashes", "Trash-0"}) {
    EXPECT_FALSE(is_trash_folder_name(no)) << no;
  }
}

}  // namespace
}  // namespace phorvex
