/*
 * Writes texts to real paths through write_text_file and checks the file contents, the error
 * sentences and what is left in the folder. Simple cases assert directly. Those that depend on
 * permissions or process limits sit in kPlainWriteCases and run in a child process, so they report
 * differences as text built by error_of_write and expect_equal, where an empty result means
 * success. The remaining tests cover paths that must be refused before any byte is written.
 */
#include "app/src/editing/text_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

#include <functional>

#include "app/platform/paths.h"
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
  // The second text is shorter than the first, so bytes left over from the old content would show
  // at its end.
  write_text_file(path.string(), "short");
  EXPECT_EQ(read_file(path), "short");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // a replaced file keeps its permissions
  // The replacement goes through a temporary file in this same folder; a count of one shows that
  // it was renamed and not left behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(TextFileTest, ALinkKeepsPointingAtTheFileItWrites) {
  TempDir dir;
  write_file(dir / "real.csv", "old");
  std::filesystem::create_symlink(dir / "real.csv", dir / "link.csv");
  // The link is resolved before the write. A rename over the link's own name would put a regular
  // file in its place and leave real.csv with the old text.
  write_text_file((dir / "link.csv").string(), "new");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.csv"));
  EXPECT_EQ(read_file(dir / "real.csv"), "new");
}


// A dangling link at the name of the catalog's journal is not written through: SQLite would find
// the text there as its journal.
TEST(TextFileTest, ALinkAtTheCatalogsJournalIsRefused) {
  testing::ScopedHome home;
  const std::filesystem::path data = paths::app_data_dir();
  std::filesystem::create_directories(data);
  write_file(data / "catalog.sqlite", "catalog");
  TempDir dir;
  const std::filesystem::path journal = data / "catalog.sqlite-journal";
  // The two links cover both directions: one stands at the journal's own name and leads outside,
  // the other has an ordinary name and leads to the write-ahead log. Refusing both takes a look at
  // the given name as well as at its target.
  std::filesystem::create_symlink(dir / "victim.csv", journal);
  std::filesystem::create_symlink(data / "catalog.sqlite-wal", dir / "to-wal.csv");
  EXPECT_EQ(testing::error_message([&] { write_text_file(journal.string(), "a,b"); }),
            "couldn't write file: " + journal.string() +
                " is the journal of the catalog that holds your library; choose another file");
  EXPECT_EQ(testing::error_message([&] { write_text_file((dir / "to-wal.csv").string(), "a,b"); }),
            "couldn't write file: " + (dir / "to-wal.csv").string() +
                " is the write-ahead log of the catalog that holds your library; choose another file");
  // Both links dangle, so a write that followed either one would have created its target.
  EXPECT_FALSE(std::filesystem::exists(dir / "victim.csv"));
  EXPECT_FALSE(std::filesystem::exists(data / "catalog.sqlite-wal"));
}

// What a plain write would do for the user, case by case. Each case gets its own folder and
// answers what went wrong, or nothing.
struct PlainWriteCase {
  const char* what;
  // Returns text instead of using assertions, because a failed assertion in the child process
  // would not be counted by the parent.
  std::function<std::string(const std::filesystem::path& dir)> run;
};

// Success gets a text of its own, so it can't be mistaken for an error with an empty message.
std::string error_of_write(const std::filesystem::path& path, const std::string& content) {
  try {
    write_text_file(path.string(), content);
    return "(no error)";
  } catch (const Error& e) {
    return e.what();
  }
}

// Equal values give an empty string, so a case can join several checks with + and still answer ""
// when all of them hold.
std::string expect_equal(const std::string& what, const std::string& actual,
                         const std::string& expected) {
  return actual == expected ? "" : what + ": \"" + actual + "\", expected \"" + expected + "\"\n";
}

size_t entries_in(const std::filesystem::path& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

const PlainWriteCase kPlainWriteCases[] = {
    {"a read-only file is refused and kept",
     [](const std::filesystem::path& dir) {
       write_file(dir / "locked.csv", "old");
       ::chmod((dir / "locked.csv").c_str(), 0444);
       // The folder is writable, so a rename over the file would succeed despite its mode 0444.
       // The refusal comes from the W_OK check made on the file itself.
       return expect_equal("error", error_of_write(dir / "locked.csv", "new"),
                           "couldn't write file: " + (dir / "locked.csv").string() + ": permission was refused") +
              expect_equal("content", read_file(dir / "locked.csv"), "old");
     }},
    {"a writable file in a read-only folder is written in place",
     [](const std::filesystem::path& dir) {
       write_file(dir / "open.csv", "old");
       ::chmod(dir.c_str(), 0555);
       // The result is held until the folder is writable again, since nothing in it can be deleted
       // while its mode is 0555.
       std::string error = error_of_write(dir / "open.csv", "new");
       ::chmod(dir.c_str(), 0755);
       return expect_equal("error", error, "(no error)") +
              expect_equal("content", read_file(dir / "open.csv"), "new");
     }},
    {"a new file in a read-only folder is refused",
     [](const std::filesystem::path& dir) {
       ::chmod(dir.c_str(), 0555);
       // Creating a file needs write permission on the folder, and with no existing file there is
       // nothing to write in place.
       std::string error = error_of_write(dir / "new.csv", "new");
       ::chmod(dir.c_str(), 0755);
       return expect_equal("error", error,
                           "couldn't write file: " + (dir / "new.csv").string() + ": permission was refused");
     }},
    {"a dangling link gets its target created",
     [](const std::filesystem::path& dir) {
       std::filesystem::create_directory(dir / "real");
       // The target is relative and must be resolved against the link's folder, not the working
       // directory.
       std::filesystem::create_symlink("real/out.csv", dir / "link.csv");
       std::string error = error_of_write(dir / "link.csv", "new");
       return expect_equal("error", error, "(no error)") +
              expect_equal("still a link", std::filesystem::is_symlink(dir / "link.csv") ? "yes" : "no", "yes") +
              expect_equal("target", read_file(dir / "real" / "out.csv"), "new");
     }},
    {"a file with two hard links is written in place",
     [](const std::filesystem::path& dir) {
       write_file(dir / "a.csv", "old");
       // A link count of 2 rules out the rename, which would give a.csv a new inode and leave
       // b.csv with the old text.
       std::filesystem::create_hard_link(dir / "a.csv", dir / "b.csv");
       std::string error = error_of_write(dir / "a.csv", "new");
       return expect_equal("error", error, "(no error)") +
              expect_equal("other link", read_file(dir / "b.csv"), "new") +
              expect_equal("links", std::to_string(std::filesystem::hard_link_count(dir / "a.csv")), "2");
     }},
    {"a 250-byte name is created and replaced",
     [](const std::filesystem::path& dir) {
       // 246 + 4 = 250 bytes, close to the usual limit of 255 for a name. A temporary name made by
       // adding a longer suffix to this one would not fit. The first write creates the file and
       // the second replaces it.
       auto path = dir / (std::string(246, 'n') + ".csv");
       std::string first = error_of_write(path, "one");
       std::string second = error_of_write(path, "two");
       return expect_equal("create", first, "(no error)") + expect_equal("replace", second, "(no error)") +
              expect_equal("content", read_file(path), "two") +
              expect_equal("entries", std::to_string(entries_in(dir)), "1");
     }},
    {"a failed write keeps the old content and leaves nothing behind",
     [](const std::filesystem::path& dir) {
       write_file(dir / "big.csv", "old");
       ::signal(SIGXFSZ, SIG_IGN);
       // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the
       // process.
       rlimit small{4096, 4096};
       ::setrlimit(RLIMIT_FSIZE, &small);  // this process is a throwaway child
       // 10000 bytes exceed the limit of 4096, so the write breaks off partway. Only the temporary
       // file has taken bytes by then, which is why "old" survives.
       std::string error = error_of_write(dir / "big.csv", std::string(10000, 'x'));
       return expect_equal("error", error,
                           "couldn't write file: " + (dir / "big.csv").string() + ": the file would be larger than the system allows") +
              expect_equal("content", read_file(dir / "big.csv"), "old") +
              expect_equal("entries", std::to_string(entries_in(dir)), "1");
     }},
};

// Runs every case in a child process (some change the process's limits), as an unprivileged
// user.
TEST(TextFileTest, DoesWhatAPlainWriteDoesForTheUser) {
  for (const auto& c : kPlainWriteCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::optional<std::string> found = testing::run_as_user(dir.path(), [&] { return c.run(dir.path()); });
    // Root passes permission checks that these cases expect to fail. The skip leaves the whole
    // test, not just the current case.
    if (!found) GTEST_SKIP() << "runs as root and cannot become nobody; the cases need an unprivileged user";
    EXPECT_EQ(*found, "");
  }
}

TEST(TextFileTest, FailuresNameTheFileAndSayWhy) {
  TempDir dir;
  const std::string missing = (dir / "missing" / "out.csv").string();
  // A missing path passes check_output_path, because ENOENT may simply mean a new file. The error
  // arises later, when the temporary file can't be created in the absent folder.
  EXPECT_EQ(error_of_write(missing, "x"), "couldn't write file: " + missing + ": the folder " +
                                          (dir / "missing").string() + " doesn't exist");
  EXPECT_EQ(error_of_write(dir.path(), "x"), "couldn't write file: " + dir.path().string() + ": it is a folder, not a file");
  // The link names itself, so stat in check_output_path already fails with ELOOP, before
  // resolved_target counts any hops.
  std::filesystem::create_symlink("loop.csv", dir / "loop.csv");
  EXPECT_EQ(error_of_write(dir / "loop.csv", "x"),
            "couldn't write file: " + (dir / "loop.csv").string() + ": the file is a symbolic link loop");
}

TEST(TextFileTest, RelativePathsAreRefused) {
  for (const char* path : {"out.csv", "./out.csv", "sub/out.csv", ""}) {
    EXPECT_EQ(error_of_write(path, "x"), std::string("couldn't write file: ") + path + ": the path must be absolute");
    EXPECT_FALSE(std::filesystem::exists("out.csv"));
  }
}

// Binding is what creates the socket file. The path has to fit sun_path, as snprintf cuts a longer
// one, and the caller closes the returned descriptor.
int bind_unix_socket(const std::filesystem::path& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

// A FIFO, a device or a socket where the file should go answers at once and is left as it is;
// so is a link to one. Nothing here may wait for a reader.
TEST(TextFileTest, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  TempDir dir;
  const auto fifo = dir / "fifo.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(fifo, dir / "to-fifo.csv");
  const auto socket_path = dir / "socket.csv";
  int sock = bind_unix_socket(socket_path);
  // The link is judged by what it leads to. /proc/self/mem looks like a regular file to stat, so
  // it is special_file_kind that has to recognize it.
  const std::pair<std::filesystem::path, const char*> cases[] = {
      {fifo, "a named pipe"}, {dir / "to-fifo.csv", "a named pipe"}, {socket_path, "a socket"},
      {"/dev/null", "a device"}, {"/proc/self/mem", "part of the system's process table (/proc)"}};
  for (const auto& [path, kind] : cases) {
    SCOPED_TRACE(path.string());
    EXPECT_EQ(error_of_write(path, "x"), "couldn't write file: " + path.string() + " is " + kind + ", not a file");
  }
  ::close(sock);
  // A rename would have put a regular file at this name, so the type shows that the FIFO was left
  // in place.
  EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
}

// The same FIFO with a reader waiting: still refused, and the reader gets nothing.
TEST(TextFileTest, AFifoWithAReaderIsRefusedToo) {
  TempDir dir;
  const auto fifo = dir / "fifo.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // O_NONBLOCK lets the read end open without a writer. With a reader present, a non-blocking open
  // for writing would succeed too, so the refusal has to rest on the file type and not on a failed
  // open.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(error_of_write(fifo, "x"), "couldn't write file: " + fifo.string() + " is a named pipe, not a file");
  char byte;
  // read gives 0 when no writer is connected and -1 when one is but has sent nothing; a result of
  // 1 would mean that a byte got through.
  EXPECT_LE(::read(reader, &byte, 1), 0);
  ::close(reader);
}

}  // namespace
}  // namespace phorvex
