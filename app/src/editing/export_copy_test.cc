#include "app/src/editing/export_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iterator>
#include <set>

#include "app/src/core/error.h"
#include "tests/mount_testing.h"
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

// Every file of the folder but the hidden temporary copies.
std::vector<std::string> temporary_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (is_temporary_copy_name(entry.path().filename().string())) names.push_back(entry.path().filename().string());
  }
  return names;
}

std::string export_one(const std::string& from, const TempDir& dest, const std::string& name,
                       std::set<std::string>& used) {
  return publish_copy(temporary_copy(from, dest.path().string(), name), dest.path().string(), name, used);
}

TEST(ExportCopyTest, ACopyIsMadeUnderAHiddenNameThatKeepsTheExtension) {
  TempDir src, dest;
  write_file(src / "IMG_0001.JPG", "first");
  const std::filesystem::path copy =
      temporary_copy((src / "IMG_0001.JPG").string(), dest.path().string(), "IMG_0001.JPG");
  EXPECT_EQ(copy.parent_path(), dest.path());
  const std::string name = copy.filename().string();
  // The process that made it, by its id and start time.
  EXPECT_TRUE(name.starts_with(".phorvex-export-" + std::to_string(::getpid()) + "." +
                               std::to_string(*process_start_time(::getpid())) + "-"))
      << name;
  EXPECT_TRUE(name.ends_with(".JPG")) << name;
  EXPECT_EQ(read_file(copy), "first");
  EXPECT_EQ(temporary_names(dest.path()).size(), 1u);
  remove_temporary_copy(copy.string());
  EXPECT_TRUE(std::filesystem::is_empty(dest.path()));
}

TEST(ExportCopyTest, CollisionsTakeTheNextFreeNumber) {
  TempDir src, dest;
  write_file(src / "IMG_0001.JPG", "first");
  write_file(dest / "IMG_0001 (2).JPG", "already there");
  std::set<std::string> used;
  const std::string from = (src / "IMG_0001.JPG").string();
  EXPECT_EQ(export_one(from, dest, "IMG_0001.JPG", used), "IMG_0001.JPG");
  EXPECT_EQ(export_one(from, dest, "IMG_0001.JPG", used), "IMG_0001 (3).JPG");
  EXPECT_EQ(read_file(dest / "IMG_0001 (2).JPG"), "already there");
  EXPECT_EQ(read_file(dest / "IMG_0001 (3).JPG"), "first");
  // A name used earlier in the same call counts as taken even when its file is gone.
  std::filesystem::remove(dest / "IMG_0001.JPG");
  EXPECT_EQ(export_one(from, dest, "IMG_0001.JPG", used), "IMG_0001 (4).JPG");
  // A dangling symbolic link is an entry too, and is never written through.
  std::filesystem::create_symlink(src / "nowhere", dest / "scan");
  std::set<std::string> fresh;
  EXPECT_EQ(export_one(from, dest, "scan", fresh), "scan (2)");
  EXPECT_FALSE(std::filesystem::exists(src / "nowhere"));
  EXPECT_TRUE(temporary_names(dest.path()).empty());
}

// The rename to the final name never replaces what appeared there while the copy was worked on.
TEST(ExportCopyTest, PublishingNeverReplacesAnEntryThatAppearedMeanwhile) {
  TempDir src, dest;
  write_file(src / "a.jpg", "copy");
  const std::string copy = temporary_copy((src / "a.jpg").string(), dest.path().string(), "a.jpg");
  write_file(dest / "a.jpg", "someone else's");
  std::set<std::string> used;
  EXPECT_EQ(publish_copy(copy, dest.path().string(), "a.jpg", used), "a (2).jpg");
  EXPECT_EQ(read_file(dest / "a.jpg"), "someone else's");
  EXPECT_EQ(read_file(dest / "a (2).jpg"), "copy");
}

// A finished copy goes from the work folder into the destination under its name alone, with the
// photo's permissions, on the same disk and onto another; the work copy goes, and nothing else
// is left in either folder.
TEST(ExportCopyTest, AFinishedCopyLeavesTheWorkFolderForItsName) {
  TempDir src, work, dest;
  testing::ScratchMount other_disk;
  write_file(src / "IMG_1.JPG", "stripped");
  std::filesystem::permissions(src / "IMG_1.JPG", std::filesystem::perms(0640));
  std::vector<std::filesystem::path> folders = {dest.path()};
  if (other_disk.mounted()) folders.push_back(other_disk.path());
  for (const std::filesystem::path& folder : folders) {
    SCOPED_TRACE(folder);
    // Into an unnamed file, and by a rename where the folder's file system has none.
    for (const auto& publish : {publish_copy, publish_by_rename}) {
      std::set<std::string> used;
      const std::string copy = temporary_copy((src / "IMG_1.JPG").string(), work.path().string(), "IMG_1.JPG");
      EXPECT_EQ(publish(copy, folder.string(), "IMG_1.JPG", used), "IMG_1.JPG");
      EXPECT_EQ(read_file(folder / "IMG_1.JPG"), "stripped");
      EXPECT_EQ(std::filesystem::status(folder / "IMG_1.JPG").permissions(), std::filesystem::perms(0640));
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
      EXPECT_TRUE(std::filesystem::is_empty(work.path()));
      std::filesystem::remove(folder / "IMG_1.JPG");
    }
  }
}

// What a killed export left is removed by the next one into the folder; the copies of an export
// still running in another process stay, and so does everything else. A process is known by its
// id and its start time: an id now used by another process, or a process that has ended and only
// waits to be reaped, keeps nothing. The hidden work folder of an export that had no room at
// home goes with its copies.
TEST(ExportCopyTest, StaleTemporaryCopiesAreRemoved) {
  TempDir dest;
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  // A child that has ended but is not reaped yet: a zombie.
  pid_t zombie = ::fork();
  if (zombie == 0) ::_exit(0);
  ASSERT_GT(zombie, 0);
  const std::optional<unsigned long long> init_start = process_start_time(1);  // process 1 is always there
  ASSERT_TRUE(init_start.has_value());
  for (int i = 0; i < 500 && process_start_time(zombie); ++i) ::usleep(10000);
  ASSERT_FALSE(process_start_time(zombie).has_value()) << "the child never ended";
  const std::string one = "1." + std::to_string(*init_start);
  const std::string dead = ".phorvex-export-" + std::to_string(gone) + "-abcdef.jpg";
  const std::string dead_tmp = dead + "_exiftool_tmp";
  const std::string own = ".phorvex-export-" + std::to_string(::getpid()) + "-abcdef.nef";
  const std::string running = ".phorvex-export-" + one + "-abcdef.jpg";
  const std::string older_build = ".phorvex-export-1-abcdef.jpg";
  const std::string reused = ".phorvex-export-1." + std::to_string(*init_start + 1) + "-abcdef.jpg";
  const std::string ended = ".phorvex-export-" + std::to_string(zombie) + ".1-abcdef.jpg";
  for (const std::string& name : {dead, dead_tmp, own, running, older_build, reused, ended, std::string(".hidden.jpg"),
                                  std::string("a.jpg")}) {
    write_file(dest / name, "x");
  }
  const std::string dead_work = ".phorvex-work-" + std::to_string(gone) + ".7-Xy12Zw";
  const std::string running_work = ".phorvex-work-" + one + "-Xy12Zw";
  for (const std::string& folder : {dead_work, running_work}) {
    std::filesystem::create_directory(dest / folder);
    write_file(dest / folder / (".phorvex-export-" + std::to_string(gone) + "-abcdef.jpg"), "x");
  }
  remove_stale_temporary_copies(dest.path().string());
  ASSERT_EQ(::waitpid(zombie, nullptr, 0), zombie);
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dest.path())) left.insert(entry.path().filename());
  EXPECT_EQ(left, (std::set<std::string>{running, older_build, ".hidden.jpg", "a.jpg", running_work}));
}

// An export with no room at home works in a folder of its own on the destination's disk: in this
// user's private folder at the disk's top, which the start-up finds by its name, or in the
// destination itself when an entry of that name is not this user's private folder. Both go when
// the export is done.
TEST(ExportCopyTest, AFallbackWorkFolderIsAtTheDisksTopOrElseInTheDestination) {
  testing::ScratchMount disk("1m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  const std::filesystem::path dest = disk / "out";
  std::filesystem::create_directory(dest);
  const std::string top = ".phorvex-exports-" + std::to_string(::geteuid());
  EXPECT_EQ(disk_work_folder(dest.string()), (disk / top).string());
  std::string work = fallback_work_dir(dest.string());
  EXPECT_EQ(std::filesystem::path(work).parent_path(), disk / top);
  struct stat st {};
  ASSERT_EQ(::stat((disk / top).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  write_file(std::filesystem::path(work) / ".phorvex-export-1.1-abcdef.jpg", "x");
  remove_fallback_work_dir(work);
  EXPECT_EQ(std::filesystem::exists(disk / top), false);

  write_file(disk / top, "someone else's");
  work = fallback_work_dir(dest.string());
  EXPECT_EQ(std::filesystem::path(work).parent_path(), dest);
  remove_fallback_work_dir(work);
  EXPECT_TRUE(std::filesystem::is_empty(dest));
  EXPECT_EQ(read_file(disk / top), "someone else's");
}

// A copy whose work folder has no room or can't be written says so as a failure of the folder
// (the export then works elsewhere); a full disk is named.
TEST(ExportCopyTest, AFolderWithoutRoomIsToldApartAndItsDiskNamed) {
  testing::ScratchMount disk("1m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  TempDir src;
  write_file(src / "a.jpg", std::string(2 << 20, 'x'));
  std::filesystem::create_directory(disk / "sub");
  try {
    temporary_copy((src / "a.jpg").string(), (disk / "sub").string(), "a.jpg");
    FAIL();
  } catch (const WorkFolderUnwritable& e) {
    EXPECT_EQ(std::string(e.what()),
              "couldn't copy file: No space left on device: the disk at " + disk.path().string() + " is full");
  }
  EXPECT_FALSE(has_room_for((disk / "sub").string(), (src / "a.jpg").string()));
  EXPECT_TRUE(has_room_for(src.path().string(), (src / "a.jpg").string()));
  EXPECT_TRUE(std::filesystem::is_empty(disk / "sub"));
  ASSERT_TRUE(disk.make_read_only());
  EXPECT_THROW(temporary_copy((src / "a.jpg").string(), (disk / "sub").string(), "a.jpg"), WorkFolderUnwritable);
  // The source's own faults are the photo's.
  try {
    temporary_copy((src / "missing.jpg").string(), (disk / "sub").string(), "missing.jpg");
    FAIL();
  } catch (const WorkFolderUnwritable&) {
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "couldn't copy file: the file is gone");
  }
}

// What the process runs when it exits: every temporary copy it still has goes, published ones stay.
TEST(ExportCopyTest, TheProcessRemovesItsTemporaryCopiesWhenItExits) {
  TempDir src, dest;
  write_file(src / "a.jpg", "x");
  std::set<std::string> used;
  export_one((src / "a.jpg").string(), dest, "a.jpg", used);
  const std::string copy = temporary_copy((src / "a.jpg").string(), dest.path().string(), "b.jpg");
  write_file(copy + "_exiftool_tmp", "half written");
  remove_own_temporary_copies();
  EXPECT_TRUE(temporary_names(dest.path()).empty());
  EXPECT_TRUE(std::filesystem::exists(dest / "a.jpg"));
}

TEST(ExportCopyTest, FailuresSayWhyAndLeaveNothing) {
  TempDir src, dest;
  try {
    temporary_copy((src / "missing.jpg").string(), dest.path().string(), "missing.jpg");
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "couldn't copy file: the file is gone");
  }
  write_file(src / "a.jpg", "x");
  try {
    temporary_copy((src / "a.jpg").string(), (dest / "no-folder").string(), "a.jpg");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.what(), "couldn't copy file: the folder " + (dest / "no-folder").string() + " doesn't exist");
  }
  // Something that is not a regular file in a photo's place fails at once.
  ASSERT_EQ(::mkfifo((src / "fifo.jpg").c_str(), 0600), 0);
  std::filesystem::create_directory(src / "folder.jpg");
  const std::pair<const char*, const char*> cases[] = {
      {"fifo.jpg", "couldn't copy file: the file is a named pipe, not a photo"},
      {"folder.jpg", "couldn't copy file: it is a folder, not a file"},
  };
  for (const auto& [name, words] : cases) {
    try {
      temporary_copy((src / name).string(), dest.path().string(), name);
      ADD_FAILURE() << name;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), words) << name;
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(dest.path()));
}

}  // namespace
}  // namespace phorvex
