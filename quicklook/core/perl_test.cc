/*
 * Exercises Perl runs inside this process and the lookup of the files they need. Most tests share
 * a fixture that points XDG_RUNTIME_DIR at a temporary folder, writes a script to a second one and
 * hands it to run_exiftool. They then check the returned exit code and captured bytes, and what
 * the run left in the process: folder entries, standard descriptors and signal handlers. The
 * others check the order of candidate libraries and the folder worked out for the plug-in.
 */
#include "quicklook/core/perl.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <thread>

#include "app/platform/paths.h"
#include "quicklook/core/plugin_location.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace phorvex::quicklook {
namespace {

using phorvex::testing::TempDir;

// Expected at the end of each candidate list, whatever the searched folder holds.
const std::string kFixed = system_library_dir().string() + "/libperl.so.5.36";

TEST(CandidateLibrariesTest, VersionedLibrariesHighestFirstThenTheFixedOne) {
  TempDir dir;
  // Left out of the expected list are names with an empty number (5..34), a suffix, a minus sign,
  // a number too large for 32 bits, no version at all or another base name. A plus sign is
  // accepted, so +5.8 counts as 5.8.
  for (const char* name : {"libperl.so.5.30", "libperl.so.5.36", "libperl.so.5..34", "libperl.so.5.34-beta",
                           "libperl.so", "libperl.so.5.36.0", "libperl.so.+5.8", "libperl.so.-5.40",
                           "libperl.so.99999999999.1", "libperl.a", "libother.so.6.0"}) {
    phorvex::testing::write_file(dir / name, "");
  }
  fs::create_directory(dir / "libperl.so.5.32");  // the entry's kind plays no part
  // Versions compare number by number: 5.8 comes after 5.30 because 8 is less than 30, though as
  // text it would come first. With equal leading numbers the longer version wins, so 5.36.0
  // precedes 5.36.
  EXPECT_EQ(candidate_libraries(dir.path()),
            (std::vector<std::string>{(dir / "libperl.so.5.36.0").string(), (dir / "libperl.so.5.36").string(),
                                      (dir / "libperl.so.5.32").string(), (dir / "libperl.so.5.30").string(),
                                      (dir / "libperl.so.+5.8").string(), kFixed}));
  // A folder that doesn't exist is no error; it just adds no candidates.
  EXPECT_EQ(candidate_libraries(dir / "missing"), std::vector<std::string>{kFixed});
}

TEST(CandidateLibrariesTest, TheSystemLibraryLoads) {
  EXPECT_TRUE(LOADED_PERL.get().has_value());
}

// Runs in a private folder of its own, so what a run leaves behind can be seen.
class PerlRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_runtime_ = old;
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    private_dir_ = paths::private_temp_dir();
  }
  void TearDown() override {
    // An unset variable is restored as unset, not as an empty string, which other code could treat
    // differently.
    if (old_runtime_) {
      ::setenv("XDG_RUNTIME_DIR", old_runtime_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }

  // Runs a Perl script written to a file.
  ProcessOutput run_script(const std::string& text, std::vector<std::string> args = {}) {
    fs::path script = scripts_ / ("script" + std::to_string(count_++) + ".pl");
    phorvex::testing::write_file(script, text);
    // The script path must come first; what follows it becomes the script's @ARGV.
    args.insert(args.begin(), script.string());
    return run_exiftool(args);
  }

  // A sorted set of names, so that snapshots taken before and after a run compare equal whatever
  // order the directory is listed in.
  std::set<std::string> private_entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(private_dir_)) names.insert(entry.path().filename());
    return names;
  }

  TempDir runtime_, scripts_;
  fs::path private_dir_;
  std::optional<std::string> old_runtime_;
  int count_ = 0;
};

TEST_F(PerlRunTest, ExitCodesParseErrorsAndArgumentsComeBackAsResults) {
  ProcessOutput out = run_script("print join('|', @ARGV); print STDERR 'warned'; exit 1;", {"-j", "a b", ""});
  EXPECT_EQ(out.exit_code, 1);  // wait status 256
  EXPECT_FALSE(out.success());
  // The bar at the end shows that the empty third argument reached the script as an argument of
  // its own.
  EXPECT_EQ(out.stdout_bytes, "-j|a b|");
  EXPECT_EQ(out.stderr_bytes, "warned");

  // The unclosed brace fails the whole file at compile time, so the valid print on the first line
  // doesn't run either.
  ProcessOutput broken = run_script("print 'never';\nsub {\n");
  EXPECT_NE(broken.exit_code, 0);
  EXPECT_EQ(broken.stdout_bytes, "");
  EXPECT_NE(broken.stderr_bytes.find("Missing right curly"), std::string::npos) << broken.stderr_bytes;

  // The first script sets a global and the second prints only if that global is undefined, so
  // state carried from one run to the next would show as empty output.
  EXPECT_TRUE(run_script("print 'fresh' unless defined $main::seen; $main::seen = 1;").success());
  EXPECT_EQ(run_script("print 'fresh' unless defined $main::seen;").stdout_bytes, "fresh");
}

TEST_F(PerlRunTest, AnArgumentWithANulIsRefusedBeforeAnyRun) {
  // The explicit length 3 keeps the NUL inside the string; built from the literal alone it would
  // end after "a".
  EXPECT_THROW(run_exiftool({"/nonexistent.pl", std::string("a\0b", 3)}), ProcessStartError);
}

TEST_F(PerlRunTest, TwoThreadsEachGetTheirWholeOutput) {
  // Each run writes 20000 lines, 120000 bytes for "first" and 140000 for "second", so that output
  // crossing between the two runs or cut short would show in the comparison.
  std::string script = "my $tag = shift; print \"$tag\\n\" for 1 .. 20000; print STDERR $tag;";
  ProcessOutput a, b;
  std::thread first([&] { a = run_script(script, {"first"}); });
  std::thread second([&] { b = run_script(script, {"second"}); });
  first.join();
  second.join();
  std::string all_first, all_second;
  for (int i = 0; i < 20000; ++i) all_first += "first\n", all_second += "second\n";
  EXPECT_EQ(a.stdout_bytes, all_first);
  EXPECT_EQ(b.stdout_bytes, all_second);
  EXPECT_EQ(a.stderr_bytes, "first");
  EXPECT_EQ(b.stderr_bytes, "second");
}

TEST_F(PerlRunTest, CapturesArePrivateUnnamedFilesAndPlantedLinksStayUntouched) {
  TempDir shared;
  fs::path target = shared / "victim";
  phorvex::testing::write_file(target, "keep");
  // The link waits at a name that can be worked out from the process id. A run that opened this
  // path for writing would follow it and overwrite the target's "keep".
  fs::path planted = fs::temp_directory_path() / ("qvn-ql-" + std::to_string(::getpid()) + ".out");
  // create_symlink fails when the name exists, so a leftover from an earlier process with the same
  // id goes first.
  fs::remove(planted);
  fs::create_symlink(target, planted);
  std::set<std::string> before = private_entries();

  // The script inspects its own descriptors: the link behind descriptor 1 tells which folder the
  // capture lives in, and the mask 07777 drops the file type from the mode and keeps the
  // permission bits.
  ProcessOutput out = run_script(
      "print readlink('/proc/self/fd/1'), \"\\n\"; printf(\"%o\\n\", (stat(STDOUT))[2] & 07777);"
      "printf(\"%o\\n\", (stat(STDERR))[2] & 07777);");
  std::string prefix = private_dir_.string() + "/";
  // Only the start is compared, since the kernel makes up the rest of the name shown for an
  // unnamed file.
  ASSERT_EQ(out.stdout_bytes.rfind(prefix, 0), 0u) << out.stdout_bytes;
  EXPECT_NE(out.stdout_bytes.find("\n600\n600\n"), std::string::npos) << out.stdout_bytes;
  EXPECT_TRUE(fs::is_symlink(planted));
  EXPECT_EQ(phorvex::testing::read_file(target), "keep");
  EXPECT_EQ(private_entries(), before);
  fs::remove(planted);
}

TEST_F(PerlRunTest, StandardInputIsEmptyDuringARunAndTheHostsIsKept) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  // The five bytes fit in the pipe's buffer, so the write can't block. The write end is closed
  // next, so if the run did consume the data, the read further down would return 0 instead of
  // waiting forever.
  ASSERT_EQ(::write(pipe_fds[1], "data\n", 5), 5);
  ::close(pipe_fds[1]);
  // Keeps the real standard input, which is put back before the expectations are checked.
  int kept = ::dup(0);
  ASSERT_EQ(::dup2(pipe_fds[0], 0), 0);

  ProcessOutput out = run_script("my $line = <STDIN>; print defined $line ? \"read $line\" : 'eof';");

  char buffer[16] = {};
  ssize_t got = ::read(0, buffer, sizeof buffer - 1);
  ::dup2(kept, 0);
  ::close(kept);
  ::close(pipe_fds[0]);
  EXPECT_EQ(out.stdout_bytes, "eof");
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0), "data\n");
}

TEST_F(PerlRunTest, AHostWithAStandardDescriptorClosedStillGetsBothOutputs) {
  // Each of 0, 1 and 2 closed in turn (a host started with it closed): the capture files must not
  // take its number, and it is closed again after the run.
  for (int closed : {0, 1, 2}) {
    // Text still buffered for standard output must go out while the descriptor is open; later it
    // would be lost or land in a capture.
    std::fflush(nullptr);
    int kept = ::dup(closed);
    // dup returns the lowest free number. Below 3, the copy itself would occupy a standard
    // descriptor and spoil the setup.
    ASSERT_GE(kept, 3);
    ::close(closed);
    ProcessOutput out;
    // Held back until the descriptor is restored, because a failure reported while 1 or 2 is
    // closed might not be seen.
    std::string failure;
    try {
      out = run_script("print 'out'; print STDERR 'err';");
    } catch (const std::exception& e) {
      failure = e.what();
    }
    // Must be asked before dup2 reopens the number; F_GETFD fails on a closed descriptor.
    bool closed_after = ::fcntl(closed, F_GETFD) == -1;
    ::dup2(kept, closed);
    ::close(kept);
    EXPECT_EQ(failure, "") << closed;
    EXPECT_EQ(out.stdout_bytes, "out") << closed;
    EXPECT_EQ(out.stderr_bytes, "err") << closed;
    EXPECT_TRUE(closed_after) << closed;
  }
}

TEST_F(PerlRunTest, SignalDispositionsOutliveNoRun) {
  // Passing a null new action to sigaction only reads the current one.
  struct sigaction before_int, before_cont, after_int, after_cont;
  ::sigaction(SIGINT, nullptr, &before_int);
  ::sigaction(SIGCONT, nullptr, &before_cont);
  // An embedded interpreter's %SIG changes the handlers of the whole process, so without restoring
  // them the host would keep handlers belonging to a finished run.
  EXPECT_TRUE(run_script("$SIG{INT} = sub { exit 3 }; $SIG{CONT} = sub { }; $SIG{PIPE} = 'IGNORE';").success());
  ::sigaction(SIGINT, nullptr, &after_int);
  ::sigaction(SIGCONT, nullptr, &after_cont);
  EXPECT_EQ(after_int.sa_handler, before_int.sa_handler);
  EXPECT_EQ(after_cont.sa_handler, before_cont.sa_handler);
}

TEST_F(PerlRunTest, TheBundledExifToolRunsWithItsOwnLibrary) {
  fs::path plugin_exiftool = fs::path(PHORVEX_BINARY_DIR) / "quicklook" / "resources" / "exiftool" / "exiftool";
  ProcessOutput out = run_exiftool({plugin_exiftool.string(), "-ver"});
  EXPECT_TRUE(out.success()) << out.stderr_bytes;
  // Only the major version is pinned, so a minor update of the bundled copy keeps the test
  // passing.
  EXPECT_EQ(out.stdout_bytes.rfind("13.", 0), 0u) << out.stdout_bytes;

  // The same interpreter settings read a real photo: modules with native parts load.
  fs::path photo = phorvex::testing::fixtures_dir() / "Canon1DmkIII.jpg";
  ProcessOutput read = run_exiftool({plugin_exiftool.string(), "-j", "-g", "-n", photo.string()});
  EXPECT_TRUE(read.success()) << read.stderr_bytes;
  EXPECT_NE(read.stdout_bytes.find("\"Make\": \"Canon\""), std::string::npos);
}

TEST(PluginLocationTest, TheFolderIsThatOfTheLoadedCode) {
  // This code is linked into the test program, so the file the loader names is the executable
  // itself.
  EXPECT_EQ(plugin_folder(), fs::canonical("/proc/self/exe").parent_path());
  EXPECT_EQ(bundled_exiftool_script(), plugin_folder().value() / "resources" / "exiftool" / "exiftool");
}

}  // namespace
}  // namespace phorvex::quicklook
