/*
 * Checks that a command answered by a long-lived, shared ExifTool process gives the same result as
 * one run on a process started only for it, and that the pool copes with processes that are
 * killed, hang, are told to stop or sit idle. A command built by one of the exiftool_command
 * functions goes through the pool with output(), where its arguments allow it, and through a
 * separate process with one_shot(); expect_same then compares the two results. The global pool
 * outlives each test, so the fixture puts its limits back afterwards. Two tests replace ExifTool
 * with a shell script on PATH to get a process that hangs or never finishes.
 */
#include "app/src/exiftool/exiftool_pool.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "app/platform/quit_request.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/exiftool/exiftool_process.h"
#include "app/src/exiftool/look_config.h"
#include "app/src/exiftool/metadata_reader.h"
#include "tests/exiftool_testing.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ScopedEnv;
using testing::TempDir;

// The answer of a process started for the one command, with the same arguments.
ProcessOutput one_shot(const ExifToolCommand& cmd) { return run_process(cmd.program, cmd.argv()); }

// Reading a file can move its access time between two reads; every other line must match.
std::string without_access_dates(const std::string& text) {
  std::string kept;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // Counts the line break as part of the line, so kept lines join up unchanged; a last line
    // without a break runs to the end of the text.
    end = end == std::string::npos ? text.size() : end + 1;
    std::string_view line(text.data() + start, end - start);
    // The quoted key is how JSON output names the tag, so access dates in plain text output are
    // not filtered.
    if (line.find("\"FileAccessDate\"") == std::string_view::npos) kept += line;
    start = end;
  }
  return kept;
}

// ExifTool builds Composite tags in an order that depends on the tag tables loaded so far, so a
// process that read other kinds of files before may list them in another order (with the same
// values). The lines of each Composite group are compared sorted, without their commas.
std::string composite_sorted(const std::string& text) {
  std::string result;
  std::vector<std::string> group;
  bool inside = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(start, end - start);
    start = end;
    // A "}" as the first non-blank character closes the group. The collected members go out
    // sorted, then this line falls through to the normal append below. On a line without such a
    // character the search gives npos, which fails the size test.
    if (inside && line.find_first_not_of(' ') < line.size() && line[line.find_first_not_of(' ')] == '}') {
      std::sort(group.begin(), group.end());
      for (const std::string& member : group) result += member + "\n";
      group.clear();
      inside = false;
    }
    // The last member of a JSON object has no comma. Keeping commas would make the same members
    // differ once sorting moves another one to the end: "B": 2, then "A": 1 becomes "A": 1 then
    // "B": 2, whichever came last.
    if (inside) {
      while (!line.empty() && (line.back() == '\n' || line.back() == ',')) line.pop_back();
      group.push_back(line);
      continue;
    }
    result += line;
    // Tested after the header line was appended, so collecting starts with the line that follows
    // it.
    if (line.find("\"Composite\": {") != std::string::npos) inside = true;
  }
  return result;
}

// Compares exit code, signal and standard error exactly, and standard output after dropping access
// dates and sorting Composite groups. `what` names the case in each failure message.
void expect_same(const ProcessOutput& pooled, const ProcessOutput& alone, const std::string& what) {
  EXPECT_EQ(pooled.exit_code, alone.exit_code) << what;
  EXPECT_EQ(pooled.signal, alone.signal) << what;
  std::string a = composite_sorted(without_access_dates(pooled.stdout_bytes));
  std::string b = composite_sorted(without_access_dates(alone.stdout_bytes));
  // The position of the first difference, or the shorter length when one text is the start of the
  // other. It therefore never lies past the end of either text, and both substr calls below start
  // in range.
  size_t differ = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
  // Comparing inside EXPECT_TRUE keeps a failure from printing two whole outputs. Only 200 bytes
  // around the difference are shown: for a difference at byte 500 they start at byte 420, and for
  // one at byte 80 or earlier at byte 0.
  EXPECT_TRUE(a == b) << what << ": standard output differs at byte " << differ << ": "
                      << a.substr(differ > 80 ? differ - 80 : 0, 200) << "\n----\n"
                      << b.substr(differ > 80 ? differ - 80 : 0, 200);
  EXPECT_EQ(pooled.stderr_bytes, alone.stderr_bytes) << what;
}

// `text` with every `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
  // again. `from` must not be empty, because an empty string is found at every position.
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// Signal 0 delivers nothing and only asks whether the process exists. An ended process that was
// not yet waited for still exists, so true also means that it was reaped.
bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Points the tests at the bundled ExifTool and undoes their changes to the global pool. Tests that
// need small limits set them in their own body.
class ExifToolPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_bundled_exiftool();
    reset_look_config_for_test();
  }
  // Runs after a failed ASSERT too, so a limit of one process or a deadline of one second can't
  // reach the next test. The idle time is put back to a fixed 120 seconds.
  void TearDown() override {
    ExifToolPool& pool = ExifToolPool::global();
    pool.set_limits_for_test(defaults_.size, defaults_.deadline, 120s);
    reset_look_config_for_test();
  }

  // Filled while the fixture object is built, which happens before the test body can change the
  // limits.
  struct Defaults {
    size_t size = ExifToolPool::global().size_limit();
    std::chrono::milliseconds deadline = ExifToolPool::global().deadline();
  } defaults_;
  // Must stay declared before tmpdir_, whose initializer uses its path. Members are destroyed in
  // reverse order, so the variable is dealt with before the folder it names.
  TempDir tmp_;
  ScopedEnv tmpdir_{"TMPDIR", tmp_.path().string()};
};

// Pins the three outcomes of argfile_line: the argument unchanged, the argument escaped behind
// "#[CSTR]", or nullopt when it can't be sent as a line at all.
TEST(ArgfileLineTest, LinesTheReaderWouldChangeAreEscapedOrRefused) {
  struct Case {
    std::string arg;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {"-j", "-j"},
      {"/photos/a b.jpg", "/photos/a b.jpg"},
      {"-XMP-dc:Title=Hello world", "-XMP-dc:Title=Hello world"},
      {"-Title=", "-Title="},
      {"-Caption-Abstract=x = y", "-Caption-Abstract=x = y"},
      {"", "#[CSTR]"},
      {"#hash.jpg", "#[CSTR]#hash.jpg"},
      {" lead.jpg", "#[CSTR] lead.jpg"},
      {"\tlead.jpg", "#[CSTR]\tlead.jpg"},
      {"-Title= spaced", "#[CSTR]-Title= spaced"},
      {"-Title =x", "#[CSTR]-Title =x"},
      {"/a/line\nbreak.jpg", "#[CSTR]/a/line\\nbreak.jpg"},
      {"-Title=back\\slash \"quoted\"\r", "#[CSTR]-Title=back\\\\slash \\\"quoted\\\"\\r"},
      {"-Title=cost $5", "-Title=cost $5"},
      {"/a/new\nline$HOME.jpg", std::nullopt},
      {"-Title= me@example.org", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(argfile_line(c.arg), c.line) << c.arg;

  EXPECT_TRUE(can_share_process({"-j", "-g", "/a.jpg"}));
  // These would act on the argument stream or the process itself, not just on one command.
  // "-EXECUTE" shows that case is ignored and "-execute12" that a numbered form counts too.
  for (const char* steering : {"-execute", "-execute12", "-EXECUTE", "-stay_open", "-@", "-common_args", "--",
                               "-config"}) {
    EXPECT_FALSE(can_share_process({"-j", steering, "/a.jpg"})) << steering;
  }
}

// Every sample file read with and without the configuration file and written once answers what a
// process of its own answers, byte for byte.
TEST_F(ExifToolPoolTest, AnswersMatchAProcessOfTheirOwnForEverySample) {
  std::vector<fs::path> samples;
  for (const auto& entry : fs::directory_iterator(testing::fixtures_dir())) samples.push_back(entry.path());
  // Directory order is unspecified; sorting gives the samples the same order on each run.
  std::sort(samples.begin(), samples.end());
  // Without a minimum, a missing or nearly empty sample folder would let the test pass while
  // comparing next to nothing.
  ASSERT_GE(samples.size(), 30u);
  // Both sides write to a copy with the same file name in different folders, so only the folder
  // part of their messages can differ.
  TempDir pooled_dir, alone_dir;
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  std::mutex report;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      // The shared counter gives each sample to exactly one thread. A thread ends when the number
      // it draws is past the last sample.
      for (size_t i; (i = next++) < samples.size();) {
        const fs::path& sample = samples[i];
        ExifToolCommand with_config = exiftool_command_with_config();
        with_config.arg("-j").arg("-g").arg("-n").arg(sample);
        ExifToolCommand plain = exiftool_command_inner();
        plain.arg("-j").arg("-g").arg(sample);
        // The same command object is run both ways, so the two sides can't differ in their
        // arguments.
        ProcessOutput a = with_config.output(), b = one_shot(with_config);
        ProcessOutput c = plain.output(), d = one_shot(plain);

        fs::path pooled_copy = pooled_dir.path() / sample.filename();
        fs::path alone_copy = alone_dir.path() / sample.filename();
        fs::copy_file(sample, pooled_copy);
        fs::copy_file(sample, alone_copy);
        // With -overwrite_original no backup is left beside the copy. Each call builds a new
        // command, because the target differs between the two sides.
        auto write = [](const fs::path& target) {
          ExifToolCommand cmd = exiftool_command_inner();
          cmd.arg("-XMP-dc:Title=Pooled write").arg("-Rating=4").arg("-overwrite_original").arg(target);
          return cmd;
        };
        ProcessOutput e = write(pooled_copy).output(), f = one_shot(write(alone_copy));
        // Messages that name the target contain its folder, so the pooled folder is rewritten to
        // the other one before comparing.
        e.stderr_bytes = replaced(e.stderr_bytes, pooled_dir.path().string(), alone_dir.path().string());

        // Taken only after the commands have run, so the threads really use the pool at the same
        // time and just the reporting is serialized.
        std::lock_guard<std::mutex> lock(report);
        std::string name = sample.filename().string();
        expect_same(a, b, name + " with config");
        expect_same(c, d, name + " plain");
        expect_same(e, f, name + " written");
        // Equal messages don't prove equal writes, so the resulting files are compared byte for
        // byte as well.
        EXPECT_TRUE(testing::read_file(pooled_copy) == testing::read_file(alone_copy)) << name << " written";
      }
    });
  }
  for (std::thread& t : threads) t.join();
}

// Twice as many threads as files ask for different answers at once. An answer handed to the wrong
// thread shows up as the output of another camera's file.
TEST_F(ExifToolPoolTest, SixteenThreadsGetTheirOwnAnswers) {
  const std::vector<std::string> names = {"Canon.jpg", "Nikon.nef", "FujiFilm.raf", "Sony.jpg",
                                          "Olympus.jpg", "Pentax.jpg", "Panasonic.rw2", "DNG.dng"};
  std::map<std::string, ProcessOutput> expected;
  auto command = [](const std::string& name) {
    ExifToolCommand cmd = exiftool_command_inner();
    // Embedded previews requested with -b make the answers large, so they arrive in many reads
    // rather than in one.
    cmd.arg("-j").arg("-n").arg("-Make").arg("-Model").arg("-PreviewImage").arg("-b").arg(testing::fixtures_dir() / name);
    return cmd;
  };
  // All reference answers exist before the threads start, so the lookups in the threads never
  // insert into the map.
  for (const std::string& name : names) expected[name] = one_shot(command(name));

  std::vector<std::thread> threads;
  // Each thread writes only its own slot, so no lock is needed. A slot left empty means that every
  // round of that thread matched.
  std::vector<std::string> wrong(16);
  for (size_t t = 0; t < 16; ++t) {
    threads.emplace_back([&, t] {
      for (size_t round = 0; round < 6; ++round) {
        // Starts each thread at another file and moves on by one per round: thread 7 reads the
        // files 7, 0, 1, 2, 3 and 4.
        const std::string& name = names[(t + round) % names.size()];
        ProcessOutput out = command(name).output();
        if (out.stdout_bytes != expected[name].stdout_bytes || out.exit_code != expected[name].exit_code) {
          wrong[t] = name;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t t = 0; t < wrong.size(); ++t) EXPECT_EQ(wrong[t], "") << "thread " << t;
  // Sixteen callers must share the allowed processes instead of making the pool grow.
  EXPECT_LE(ExifToolPool::global().pids().size(), ExifToolPool::global().size_limit());
}

// One process serves reads and writes with different options in turn; each answer is the one a
// process of its own gives, so no option outlives its command.
TEST_F(ExifToolPoolTest, OptionsDoNotLeakIntoTheNextCommand) {
  // A limit of one forces all steps onto the same process, which is what lets a leftover option
  // show.
  ExifToolPool::global().set_limits_for_test(1, 120s, 120s);
  // The pooled steps work on one pair of copies, the reference processes on another.
  TempDir pooled_dir, alone_dir;
  for (const TempDir* dir : {&pooled_dir, &alone_dir}) {
    testing::copy_fixture("Canon.jpg", dir->path());
    testing::copy_fixture("Nikon.jpg", dir->path());
  }
  // The order matters: a step with -n, -d or -q is followed by one without it, which would answer
  // differently if the option stayed in force. Later steps also read what earlier ones wrote.
  const std::vector<std::vector<std::string>> steps = {
      {"-j", "-n", "-Orientation", "-ExposureTime", "Canon.jpg"},
      {"-j", "-Orientation", "-ExposureTime", "Canon.jpg"},
      {"-XMP-dc:Title=First", "-overwrite_original", "Canon.jpg"},
      {"-j", "-G", "-XMP-dc:Title", "Canon.jpg"},
      {"-XMP-dc:Title=Second", "Canon.jpg"},
      {"-j", "-XMP-dc:Title", "-ExposureTime", "Canon.jpg"},
      {"-d", "%Y", "-j", "-DateTimeOriginal", "Nikon.jpg"},
      {"-j", "-DateTimeOriginal", "Nikon.jpg"},
      {"-b", "-ThumbnailImage", "Nikon.jpg"},
      {"-j", "-q", "-Make", "Nikon.jpg"},
      {"-Make", "Nikon.jpg"},
      {"-tagsFromFile", "Nikon.jpg", "-Make", "-overwrite_original", "Canon.jpg"},
      {"-j", "-Make", "-XMP-dc:Title", "Canon.jpg"},
  };
  pid_t first = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    auto build = [&](const TempDir& dir) {
      ExifToolCommand cmd = exiftool_command_inner();
      for (const std::string& a : steps[i]) {
        // Only names ending in ".jpg" become paths in the given folder; this covers the source
        // file after -tagsFromFile as well.
        cmd.arg(a.ends_with(".jpg") ? (dir.path() / a).string() : a);
      }
      return cmd;
    };
    ProcessOutput pooled = build(pooled_dir).output();
    std::vector<pid_t> pids = ExifToolPool::global().pids();
    ASSERT_EQ(pids.size(), 1u);
    // The first step fixes the process number. A change later would mean a fresh process answered,
    // and the step would no longer prove anything about leftover options.
    if (first == 0) first = pids[0];
    EXPECT_EQ(pids[0], first) << "step " << i;
    ProcessOutput alone = one_shot(build(alone_dir));
    // Names differ between the two folders; everything else matches.
    for (std::string* text : {&pooled.stdout_bytes, &pooled.stderr_bytes}) {
      *text = replaced(*text, pooled_dir.path().string(), alone_dir.path().string());
    }
    expect_same(pooled, alone, "step " + std::to_string(i));
  }
  // The write without -overwrite_original kept a backup, as a process of its own does.
  EXPECT_TRUE(fs::exists(pooled_dir / "Canon.jpg_original"));
}

TEST_F(ExifToolPoolTest, KilledProcessFailsItsCommandAndTheNextOneRunsOnANewProcess) {
  ExifToolPool& pool = ExifToolPool::global();
  pool.set_limits_for_test(1, 120s, 120s);
  // The process is started and answering before the long read goes out, so that the kill lands
  // while ExifTool works on the read, not while a busy machine is still starting Perl.
  ExifToolCommand warm = exiftool_command_inner();
  warm.arg("-ver");
  warm.output();
  // A long read: the sample files many times over.
  ExifToolCommand slow = exiftool_command_inner();
  // Forty passes over the sample folder keep the process busy well past the pause before the kill.
  slow.arg("-j");
  for (int i = 0; i < 40; ++i) {
    for (const auto& entry : fs::directory_iterator(testing::fixtures_dir())) slow.arg(entry.path());
  }
  std::string message;
  // The error is caught inside the thread, since an exception leaving a thread function ends the
  // whole program. `message` is read only after the join.
  std::thread reader([&] {
    try {
      slow.output();
      message = "(no error)";
    } catch (const ProcessStartError& e) {
      message = run_failure_message(e);
    }
  });
  pid_t victim = 0;
  // Waits up to 5 seconds, 500 times 10 ms, for the pool to list its process.
  for (int i = 0; i < 500 && victim == 0; ++i) {
    std::vector<pid_t> pids = pool.pids();
    if (!pids.empty()) victim = pids[0];
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_NE(victim, 0);
  // Gives the reader thread time to send the command, so the process dies during it and not
  // before.
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(::kill(victim, SIGKILL), 0);
  reader.join();
  // The signal number comes from the status collected when the dead process was reaped.
  EXPECT_EQ(message, "failed to run exiftool: the exiftool process ended during the command (killed by signal 9)");

  // The pool still has a limit of one, so this read succeeds only if the dead process no longer
  // takes up that place.
  std::vector<std::optional<MetadataRead>> read = read_batch({(testing::fixtures_dir() / "Canon.jpg").string()});
  ASSERT_EQ(read.size(), 1u);
  ASSERT_TRUE(read[0]);
  EXPECT_EQ(read[0]->data.make, "Canon");
  ASSERT_EQ(pool.pids().size(), 1u);
  EXPECT_NE(pool.pids()[0], victim);
  EXPECT_TRUE(process_gone(victim));
}

TEST_F(ExifToolPoolTest, AProcessThatStopsAnsweringHitsTheDeadline) {
  ExifToolPool& pool = ExifToolPool::global();
  pool.set_limits_for_test(2, 1s, 120s);
  TempDir bin;
  fs::path hang_once = bin.path() / "hang-once";
  testing::write_file(hang_once, "");
  // exec puts sleep in place of the shell under the same process number, so killing that number
  // ends the sleep itself.
  testing::write_exiftool_stand_in(bin.path() / "exiftool",
                                   "if [ -e '" + hang_once.string() + "' ]; then rm '" + hang_once.string() +
                                       "'; exec sleep 20; fi\necho '[{\"SourceFile\": \"x.jpg\", \"EXIF\": {\"Make\": \"Stand-in\"}}]'");
  ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");
  BUNDLED_EXIFTOOL_PATH.reset_for_test();

  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(testing::error_message([] { read_batch({"x.jpg"}); }),
            "failed to run exiftool: no answer from exiftool within 1 second");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  // The hung process must not be used again; this answer has to come from another one.
  std::vector<std::optional<MetadataRead>> read = read_batch({"x.jpg"});
  ASSERT_EQ(read.size(), 1u);
  ASSERT_TRUE(read[0]);
  EXPECT_EQ(read[0]->data.make, "Stand-in");
}

// A write that gives way to the quit, on a pooled process and on one of its own (an argument that
// can't travel to a pooled one): once the quit came it is ended, its process killed and reaped,
// and the temporary it began beside the photo is gone. The stand-in begins a write and never ends
// it while its process lives.
TEST_F(ExifToolPoolTest, AWriteUnderWayGivesWayToTheQuit) {
  ExifToolPool::global().set_limits_for_test(2, 120s, 120s);
  TempDir bin;
  TempDir dir;
  const fs::path photo = testing::copy_fixture("Canon.jpg", dir.path());
  const fs::path temporary = photo.string() + "_exiftool_tmp";
  const fs::path pid_file = dir.path() / "pid";
  // Records its process number, leaves a partial temporary and then loops for as long as that
  // number is alive, so nothing but a kill ends it.
  testing::write_exiftool_stand_in(bin.path() / "exiftool",
                                   "echo $$ > '" + pid_file.string() + "'; printf partial > '" + temporary.string() +
                                       "'\nwhile kill -0 $$ 2>/dev/null; do sleep 0.05; done");
  ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");
  BUNDLED_EXIFTOOL_PATH.reset_for_test();
  // Clears the request even when an ASSERT leaves the test early; a request left set would reach
  // the tests that follow.
  struct QuitForTheTest {
    ~QuitForTheTest() { clear_quit_request_for_test(); }
  } quit_ends_with_the_test;

  struct Case {
    const char* what;
    std::vector<std::string> extra;
  };
  // The second case needs escaping for its line break but contains "$", so argfile_line refuses it
  // and the command gets a process of its own.
  for (const Case& c : {Case{"pooled", {}}, Case{"one-shot", {"-XMP-dc:Title=a\n$b"}}}) {
    // Keeps the second case from reading the process number that the first one left behind.
    fs::remove(pid_file);
    ExifToolCommand write = exiftool_command_inner();
    write.writes = true;
    write.ends_on_quit = true;
    write.arg("-XMP-dc:Subject+=kept");
    for (const std::string& a : c.extra) write.arg(a);
    write.arg(photo);
    std::string outcome;
    // Runs on its own thread because output() returns only once the quit has ended the write.
    std::thread writer([&] {
      try {
        write.output();
        outcome = "(ran to its end)";
      } catch (const ProcessStopped&) {
        outcome = "stopped";
      } catch (const std::exception& e) {
        outcome = e.what();
      }
    });
    // Waits up to 60 seconds, 6000 times 10 ms, for the temporary to appear. Asking to quit
    // earlier could stop the command before it had begun to write.
    for (int i = 0; i < 6000 && !fs::exists(temporary); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(fs::exists(temporary)) << c.what << ": the write never began";
    request_quit();
    writer.join();
    // The next case would otherwise start with the quit already requested.
    clear_quit_request_for_test();

    EXPECT_EQ(outcome, "stopped") << c.what;
    EXPECT_FALSE(fs::exists(temporary)) << c.what;
    // The original must be untouched, since the write had only reached the temporary.
    EXPECT_EQ(testing::read_file(photo), testing::read_file(testing::fixtures_dir() / "Canon.jpg")) << c.what;
    pid_t pid = 0;
    // If the file is missing or empty, pid stays 0 and the assertion below reports it before
    // process_gone is asked about a meaningless number.
    std::ifstream(pid_file) >> pid;
    ASSERT_GT(pid, 0) << c.what;
    EXPECT_TRUE(process_gone(pid)) << c.what << ": " << pid;
  }
}

TEST_F(ExifToolPoolTest, PathsWithALineBreakOrALeadingDashAreRead) {
  TempDir dir;
  // This name can be escaped and sent to a shared process. The next one also contains "$", so it
  // is refused and read by a process of its own; both ways must find the file.
  fs::path broken = dir.path() / "line\nbreak.jpg";
  fs::path priced = dir.path() / "line\n$5.jpg";
  fs::copy_file(testing::fixtures_dir() / "Canon.jpg", broken);
  fs::copy_file(testing::fixtures_dir() / "Nikon.jpg", priced);
  fs::copy_file(testing::fixtures_dir() / "Sony.jpg", dir.path() / "-dash.jpg");

  for (const fs::path& p : {broken, priced}) {
    MetadataRead read = read_metadata(p.string(), true);
    EXPECT_FALSE(read.data.make.value_or("").empty()) << p;
    ExifToolCommand cmd = exiftool_command_with_config();
    cmd.arg("-j").arg("-g").arg("-n").arg(p);
    expect_same(cmd.output(), one_shot(cmd), p.string());
  }

  // Relative to the working folder, the dash must not turn the name into an option.
  char old_cwd[4096];
  // The working folder belongs to the whole process, so it is saved here and put back before the
  // results are checked.
  ASSERT_NE(::getcwd(old_cwd, sizeof old_cwd), nullptr);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  std::vector<std::optional<MetadataRead>> read;
  // error_message turns a thrown error into text, so the step back to the old folder is reached
  // even when the read fails.
  std::string message = testing::error_message([&] { read = read_batch({"-dash.jpg"}); });
  ASSERT_EQ(::chdir(old_cwd), 0);
  EXPECT_EQ(message, "(no error)");
  ASSERT_EQ(read.size(), 1u);
  ASSERT_TRUE(read[0]);
  EXPECT_EQ(read[0]->data.make, "SONY");
}

TEST_F(ExifToolPoolTest, ProcessesInheritNoOtherDescriptorAndAreReapedAtShutdown) {
  int leaked = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  // Numbers 0 to 2 are the standard streams, which a child gets replaced by pipes; a higher number
  // would reach it only by being inherited.
  ASSERT_GE(leaked, 3);
  std::vector<pid_t> pids;
  {
    // A pool of its own, because shutdown would leave the global pool without shared processes for
    // later tests.
    ExifToolPool pool;
    std::string script = testing::bundled_exiftool().string();
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
      threads.emplace_back([&] {
        ProcessOutput out = pool.run("/usr/bin/perl", {script}, {"-ver"}, pool.deadline());
        EXPECT_TRUE(out.success());
      });
    }
    for (std::thread& t : threads) t.join();
    pids = pool.pids();
    ASSERT_FALSE(pids.empty());
    for (pid_t pid : pids) {
      // On Linux this folder holds one link per open descriptor of the process, named by its
      // number and pointing to what is open.
      for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        std::error_code ec;
        // If a link can't be read, the path comes back empty, which counts as not being the leaked
        // file.
        EXPECT_NE(fs::read_symlink(fd.path(), ec), "/dev/null") << pid << " " << fd.path();
      }
    }
    pool.shutdown();
    EXPECT_TRUE(pool.pids().empty());
    // After shutdown a command still runs, on a process of its own.
    EXPECT_TRUE(pool.run("/usr/bin/perl", {script}, {"-ver"}, pool.deadline()).success());
    // A process started for one command after shutdown must not join the pool.
    EXPECT_TRUE(pool.pids().empty());
  }
  ::close(leaked);
  for (pid_t pid : pids) EXPECT_TRUE(process_gone(pid)) << pid;
}

// Two rounds alternate between commands with and without the configuration file. A process started
// with it would know the extra tag in plain commands too, so the two kinds can't share one.
TEST_F(ExifToolPoolTest, ConfigAndPlainProcessesAreKeptApart) {
  ExifToolPool::global().set_limits_for_test(2, 120s, 120s);
  std::string raf = (testing::fixtures_dir() / "FujiFilm.raf").string();
  for (int round = 0; round < 2; ++round) {
    ExifToolCommand with = exiftool_command_with_config();
    with.arg("-j").arg("-PhorvexCameraLook").arg(raf);
    ExifToolCommand without = exiftool_command_inner();
    without.arg("-j").arg("-PhorvexCameraLook").arg(raf);
    EXPECT_NE(with.output().stdout_bytes.find("PhorvexCameraLook"), std::string::npos);
    EXPECT_EQ(without.output().stdout_bytes.find("PhorvexCameraLook"), std::string::npos);
  }
  // Four commands on exactly two processes show that the second round reused both and mixed
  // neither.
  EXPECT_EQ(ExifToolPool::global().pids().size(), 2u);
}

TEST_F(ExifToolPoolTest, IdleProcessesExit) {
  ExifToolPool& pool = ExifToolPool::global();
  // An idle time of 200 ms lets the test see the exit without waiting the usual two minutes.
  pool.set_limits_for_test(2, 120s, 200ms);
  ASSERT_TRUE(exiftool_command_inner().arg("-ver").output().success());
  std::vector<pid_t> pids = pool.pids();
  ASSERT_EQ(pids.size(), 1u);
  for (int i = 0; i < 300 && !pool.pids().empty(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(pool.pids().empty());
  // The pool may drop a process from its list before it has been reaped, so its end is awaited
  // separately, for up to 3 seconds.
  for (int i = 0; i < 300 && !process_gone(pids[0]); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(process_gone(pids[0]));
}

}  // namespace
}  // namespace phorvex
