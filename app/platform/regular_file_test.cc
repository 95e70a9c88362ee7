/*
 * Checks reading, refusing and replacing files against real entries in temporary folders. The
 * reading test lays out files, links, a FIFO and a folder, then compares whole error messages, so
 * a change in the message table's wording shows up here too. The replacing test walks a table: a
 * case prepares a folder, replaces one path in it and compares the error number and a text listing
 * of the folder, where a left-over temporary file would appear as an extra line.
 */
#include "app/platform/regular_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using testing::error_message;

TEST(RegularFileTest, OnlyRegularFilesAreReadAndNothingBlocks) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "a.jpg";
  // The length is given because the bytes hold a NUL; as a plain C string the content would end
  // after 8 bytes.
  testing::write_file(file, std::string("\xFF\xD8 bytes\0 and more", 17));
  // Nothing ever writes to this FIFO, so a blocking open would hang the test instead of failing
  // it.
  const fs::path fifo = dir.path() / "fifo.jpg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a folder read-only succeeds, so it is the type check after the open that has to refuse
  // it.
  const fs::path folder = dir.path() / "folder.jpg";
  fs::create_directory(folder);
  const fs::path link = dir.path() / "link.jpg";
  fs::create_symlink(file, link);
  const fs::path link_to_fifo = dir.path() / "link-to-fifo.jpg";
  fs::create_symlink(fifo, link_to_fifo);
  const fs::path loop = dir.path() / "loop.jpg";
  // The target is the link's own name, relative to the same folder, so resolving it never ends and
  // open answers ELOOP.
  fs::create_symlink(loop.filename(), loop);

  EXPECT_EQ(read_regular_file(file, Links::kRefuse), std::string("\xFF\xD8 bytes\0 and more", 17));
  EXPECT_EQ(read_regular_file(link, Links::kFollow), read_regular_file(file, Links::kRefuse));
  testing::write_file(dir.path() / "empty", "");
  EXPECT_EQ(read_regular_file(dir.path() / "empty", Links::kFollow), "");

  // With Links::kRefuse both `link` and `loop` fail with ELOOP; they get different messages
  // because stat reaches a target through the first and none through the second. The two /proc
  // entries pass the regular-file check and are refused only by the file system they are on.
  struct Case {
    fs::path path;
    Links links;
    std::string message;
  } cases[] = {
      {fifo, Links::kFollow, fifo.string() + " is a named pipe, not a file"},
      {fifo, Links::kRefuse, fifo.string() + " is a named pipe, not a file"},
      {folder, Links::kFollow, folder.string() + " is a folder, not a file"},
      {"/dev/zero", Links::kFollow, "/dev/zero is a device, not a file"},
      {link_to_fifo, Links::kFollow, link_to_fifo.string() + " is a named pipe, not a file"},
      {"/proc/self/mem", Links::kFollow, "/proc/self/mem is part of the system's process table (/proc), not a file"},
      {"/proc/self/environ", Links::kFollow, "/proc/self/environ is part of the system's process table (/proc), not a file"},
      {link, Links::kRefuse, "a symbolic link stands where the file should be"},
      {loop, Links::kFollow, "the file is a symbolic link loop"},
      {loop, Links::kRefuse, "the file is a symbolic link loop"},
      {dir.path() / "missing.jpg", Links::kFollow, "the file is gone"},
      {dir.path() / "no" / "missing.jpg", Links::kFollow, "the folder " + (dir.path() / "no").string() + " doesn't exist"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_message([&] { read_regular_file(c.path, c.links); }), c.message) << c.path;
  }

  // A path handed to another program: only something that is there and not a regular file fails.
  EXPECT_EQ(error_message([&] { refuse_special_file(file); }), "(no error)");
  EXPECT_EQ(error_message([&] { refuse_special_file(link); }), "(no error)");
  EXPECT_EQ(error_message([&] { refuse_special_file(dir.path() / "missing.jpg"); }), "(no error)");
  // The check follows links, so what counts is the FIFO behind the link, just as the link to a
  // regular file above passes.
  EXPECT_EQ(error_message([&] { refuse_special_file(link_to_fifo); }),
            link_to_fifo.string() + " is a named pipe, not a file");
  EXPECT_EQ(error_message([&] { refuse_special_file(folder); }), folder.string() + " is a folder, not a file");
}

// What a folder holds, an entry a line in name order: "name 0640 content" for a file (a long
// content cut short), "name -> target" for a link, "name/" for a folder.
std::string folder_listing(const fs::path& dir) {
  // The set puts the lines in order, since a directory iterator promises none and the expected
  // listings are compared as whole strings.
  std::set<std::string> lines;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    // lstat describes the link itself; with stat, a link and a copy of its target would look the
    // same.
    if (S_ISLNK(st.st_mode)) {
      lines.insert(name + " -> " + fs::read_symlink(e.path()).string());
    } else if (S_ISDIR(st.st_mode)) {
      lines.insert(name + "/");
    } else {
      char mode[8];
      // The mask drops the file type bits and keeps the permissions: a regular file's 0100640
      // prints as 0640.
      std::snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777);
      std::string content = testing::read_file(e.path());
      if (content.size() > 20) content = content.substr(0, 20) + "...";
      lines.insert(name + " " + mode + " " + content);
    }
  }
  std::string listing;
  for (const std::string& line : lines) listing += line + "\n";
  return listing;
}

struct ReplaceCase {
  const char* what;
  // Sets the folder up and answers the path to replace.
  std::function<fs::path(const fs::path& dir)> prepare;
  std::string bytes;
  Replacement how;
  // The errno value replace_file_atomically should answer, 0 for success.
  int error;
  std::string listing;  // the folder afterwards
};

// At 250 characters the name fits the limit of 255, but not with the 11 characters of the
// temporary suffix (261), so this takes the short hidden name instead.
const std::string kLongName = std::string(246, 'n') + ".txt";

// A plain Replacement{} asks for mode 0600, so in those cases 0600 in the listing marks the new
// file and 0644 one left as it was prepared.
const ReplaceCase kReplaceCases[] = {
    {"a new file gets exactly the mode asked, whatever the creation mask",
     [](const fs::path& dir) { return dir / "new.txt"; },
     "fresh", Replacement{.mode = 0666}, 0, "new.txt 0666 fresh\n"},
    {"an existing file is replaced whole, with the mode asked",
     [](const fs::path& dir) {
       // The old content is longer on purpose: writing over it in place without truncating would
       // leave "newonger old content".
       testing::write_file(dir / "old.txt", "a longer old content");
       return dir / "old.txt";
     },
     "new", Replacement{}, 0, "old.txt 0600 new\n"},
    {"a cache entry is replaced the same way without waiting for the disk",
     [](const fs::path& dir) {
       testing::write_file(dir / "1.jpg", "old");
       return dir / "1.jpg";
     },
     "new", Replacement{.mode = 0644, .sync = false}, 0, "1.jpg 0644 new\n"},
    {"a link at the path is replaced, not followed",
     [](const fs::path& dir) {
       testing::write_file(dir / "real.txt", "kept");
       fs::create_symlink("real.txt", dir / "link.txt");
       return dir / "link.txt";
     },
     "new", Replacement{}, 0, "link.txt 0600 new\nreal.txt 0644 kept\n"},
    {"a name too long for a suffix is still replaced",
     [](const fs::path& dir) {
       testing::write_file(dir / kLongName, "old");
       return dir / kLongName;
     },
     "new", Replacement{}, 0, kLongName + " 0600 new\n"},
    {"a missing folder fails and makes nothing",
     [](const fs::path& dir) { return dir / "missing" / "x.txt"; },
     "new", Replacement{}, ENOENT, ""},
    {"a read-only folder fails and keeps the old file",
     [](const fs::path& dir) {
       // The temporary file is made in the same folder, so without write permission there the very
       // first step fails with EACCES.
       testing::write_file(dir / "old.txt", "old");
       ::chmod(dir.c_str(), 0555);
       return dir / "old.txt";
     },
     "new", Replacement{}, EACCES, "old.txt 0644 old\n"},
    {"a folder at the path fails at the rename and leaves no temporary file",
     [](const fs::path& dir) {
       // The temporary file is already written when rename refuses to put a file over a folder, so
       // this case reaches the unlink.
       fs::create_directory(dir / "taken");
       return dir / "taken";
     },
     "new", Replacement{}, EISDIR, "taken/\n"},
    {"a failed write keeps the old content and leaves no temporary file",
     [](const fs::path& dir) {
       testing::write_file(dir / "big.txt", "old");
       ::signal(SIGXFSZ, SIG_IGN);
       // With SIGXFSZ ignored, passing the size limit makes write fail with EFBIG instead of
       // killing the process. Of the 10000 bytes the first write stores 4096, and the next one in
       // write_all gets the error.
       rlimit small{4096, 4096};
       ::setrlimit(RLIMIT_FSIZE, &small);  // the case runs in a throwaway child
       return dir / "big.txt";
     },
     std::string(10000, 'x'), Replacement{}, EFBIG, "big.txt 0644 old\n"},
};

// Each case runs in a child process as an unprivileged user: some change the process's limits,
// and root may write into a read-only folder.
TEST(RegularFileTest, ReplacingAFileIsWholeOrNothing) {
  for (const ReplaceCase& c : kReplaceCases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    // An expectation failing in the child would not count in this process, so the child returns
    // its findings as text. The folder is prepared in there too, which keeps changed limits and
    // signal handling away from later cases.
    std::optional<std::string> found = testing::run_as_user(dir.path(), [&] {
      const fs::path path = c.prepare(dir.path());
      const int error = replace_file_atomically(path.string(), c.bytes, c.how);
      ::chmod(dir.path().c_str(), 0755);
      std::string found;
      // When a failure was expected but the replacement succeeded, this reads "error: Success".
      if (error != c.error) found += std::string("error: ") + std::strerror(error) + "\n";
      const std::string listing = folder_listing(dir.path());
      if (listing != c.listing) found += "folder:\n" + listing;
      return found;
    });
    if (!found) GTEST_SKIP() << "runs as root and cannot become nobody; the cases need an unprivileged user";
    EXPECT_EQ(*found, "");
  }
}

}  // namespace
}  // namespace phorvex
