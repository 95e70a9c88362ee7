#include "app/platform/process_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "tests/test_support.h"

namespace phorvex {
namespace {

TEST(ProcessRunnerTest, DrainsBothPipesWithoutDeadlock) {
  // Standard error is filled first: a reader that waited for standard output to end would hang.
  ProcessOutput out = run_process(
      "/usr/bin/perl", {"-e", "print STDERR 'e' x 1048576; print 'o' x 1048576; "
                              "print STDERR 'E' x 1048576; exit 0"});
  EXPECT_TRUE(out.success());
  ASSERT_EQ(out.stdout_bytes.size(), 1048576u);
  ASSERT_EQ(out.stderr_bytes.size(), 2u * 1048576u);
  EXPECT_EQ(out.stdout_bytes.find_first_not_of('o'), std::string::npos);
  EXPECT_EQ(out.stderr_bytes.substr(0, 1048576).find_first_not_of('e'), std::string::npos);
}

TEST(ProcessRunnerTest, AnswersExitStatusAndBothStreams) {
  ProcessOutput out = run_process("sh", {"-c", "printf out; printf err >&2; exit 3"});
  EXPECT_FALSE(out.success());
  EXPECT_EQ(out.exit_code, 3);
  EXPECT_EQ(out.signal, 0);
  EXPECT_EQ(out.stdout_bytes, "out");
  EXPECT_EQ(out.stderr_bytes, "err");
}

TEST(ProcessRunnerTest, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  ProcessOutput out = run_process("/usr/bin/printf", {"[%s]", "a b", "$HOME", "'; rm -rf x'", ""});
  EXPECT_EQ(out.stdout_bytes, "[a b][$HOME]['; rm -rf x'][]");
}

TEST(ProcessRunnerTest, StandardInputIsEmpty) {
  ProcessOutput out = run_process("cat", {});
  EXPECT_TRUE(out.success());
  EXPECT_EQ(out.stdout_bytes, "");
}

TEST(ProcessRunnerTest, KeepsOurDescriptorsOutOfTheChild) {
  int leaked = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(leaked, 3);
  ProcessOutput out = run_process("sh", {"-c", "test -e /proc/self/fd/" + std::to_string(leaked) +
                                                   " && echo open || echo closed"});
  ::close(leaked);
  EXPECT_EQ(out.stdout_bytes, "closed\n");
}

TEST(ProcessRunnerTest, ReportsASignal) {
  ProcessOutput out = run_process("sh", {"-c", "kill -TERM $$"});
  EXPECT_FALSE(out.success());
  EXPECT_EQ(out.signal, 15);
}

TEST(ProcessRunnerTest, AStopKillsTheChildAndIsReportedOnceItIsReaped) {
  testing::TempDir dir;
  const std::filesystem::path pid_file = dir.path() / "pid";
  pid_t child = 0;
  // Stops once the child has said who it is; without the stop it would sleep for a minute.
  StopCheck stop = [&] {
    std::ifstream in(pid_file);
    return static_cast<bool>(in >> child);
  };
  std::string message;
  try {
    run_process("sh", {"-c", "echo $$ > '" + pid_file.string() + ".new' && mv '" + pid_file.string() +
                                 ".new' '" + pid_file.string() + "' && exec sleep 60"},
                stop);
    message = "(ran to its end)";
  } catch (const ProcessStopped& e) {
    message = e.what();
  }
  EXPECT_EQ(message, "the run was stopped before it ended");
  ASSERT_GT(child, 0);
  EXPECT_NE(::kill(child, 0), 0) << "the child still runs (or was not reaped)";
}

TEST(ProcessRunnerTest, AStopThatNeverComesLetsTheChildEnd) {
  ProcessOutput out = run_process("sh", {"-c", "sleep 0.2; printf done"}, [] { return false; });
  EXPECT_TRUE(out.success());
  EXPECT_EQ(out.stdout_bytes, "done");
}

TEST(ProcessRunnerTest, MissingProgramIsAStartError) {
  try {
    run_process("phorvex-no-such-program", {});
    FAIL() << "expected a start error";
  } catch (const ProcessStartError& e) {
    EXPECT_STREQ(e.what(), "No such file or directory");
  }
  EXPECT_THROW(run_process("/nonexistent/tool", {}), ProcessStartError);
}

// Reads from `fd` until `text` has come (false at the end of the stream).
bool read_until(int fd, const std::string& text, std::string& got) {
  char buf[256];
  while (got.find(text) == std::string::npos) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    got.append(buf, static_cast<size_t>(n));
  }
  return true;
}

void close_and_reap(PipedProcess& child) {
  for (int fd : {child.stdin_fd, child.stdout_fd, child.stderr_fd}) ::close(fd);
  ::kill(child.pid, SIGKILL);
  ::waitpid(child.pid, nullptr, 0);
}

// A long-lived child started by a thread that has ended since (an idle worker of the blocking
// pool) still answers.
TEST(ProcessRunnerTest, ALongLivedChildOutlivesTheThreadThatStartedIt) {
  PipedProcess child;
  std::thread([&] { child = start_piped_process("cat", {}); }).join();
  ASSERT_EQ(::write(child.stdin_fd, "ping\n", 5), 5);
  std::string got;
  EXPECT_TRUE(read_until(child.stdout_fd, "ping\n", got));
  close_and_reap(child);
}

// The helper of the next test, run as a program of its own: starts a long-lived child, says its
// process id, and waits to be killed.
TEST(ProcessRunnerTest, DISABLED_HelperStartsAChildAndWaits) {
  PipedProcess child = start_piped_process("sleep", {"600"});
  std::cout << "child=" << child.pid << ";" << std::endl;
  std::this_thread::sleep_for(std::chrono::minutes(10));
}

// Whether the process is gone or only a zombie waiting to be reaped.
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// A program killed with SIGKILL takes its long-lived children with it.
TEST(ProcessRunnerTest, ALongLivedChildEndsWhenTheProgramIsKilled) {
  PipedProcess helper = start_piped_process(
      "/proc/self/exe", {"--gtest_also_run_disabled_tests",
                         "--gtest_filter=ProcessRunnerTest.DISABLED_HelperStartsAChildAndWaits"});
  std::string said;
  ASSERT_TRUE(read_until(helper.stdout_fd, ";", said)) << said;
  const size_t at = said.find("child=");
  ASSERT_NE(at, std::string::npos) << said;
  const pid_t grandchild = std::atoi(said.c_str() + at + 6);
  ASSERT_GT(grandchild, 0);
  EXPECT_FALSE(ended(grandchild));
  close_and_reap(helper);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!ended(grandchild) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(ended(grandchild));
}

// The helper of the next test: runs a child to its end with run_process; the child writes its
// process id into the file PHORVEX_TEST_PID_FILE names, then waits.
TEST(ProcessRunnerTest, DISABLED_HelperRunsAChildToItsEnd) {
  const char* file = std::getenv("PHORVEX_TEST_PID_FILE");
  ASSERT_NE(file, nullptr);
  run_process("sh", {"-c", "echo $$ > \"$0.part\" && mv \"$0.part\" \"$0\" && exec sleep 600", file});
}

// A program killed with SIGKILL takes the child it was waiting for with it (a one-shot ExifTool
// write never finishes after the program is gone).
TEST(ProcessRunnerTest, AChildRunToItsEndEndsWhenTheProgramIsKilled) {
  testing::TempDir dir;
  const std::string pid_file = (dir / "pid").string();
  ::setenv("PHORVEX_TEST_PID_FILE", pid_file.c_str(), 1);
  PipedProcess helper = start_piped_process(
      "/proc/self/exe",
      {"--gtest_also_run_disabled_tests", "--gtest_filter=ProcessRunnerTest.DISABLED_HelperRunsAChildToItsEnd"});
  ::unsetenv("PHORVEX_TEST_PID_FILE");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(pid_file) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(pid_file);
  pid_t grandchild = 0;
  in >> grandchild;
  ASSERT_GT(grandchild, 0);
  EXPECT_FALSE(ended(grandchild));
  close_and_reap(helper);
  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!ended(grandchild) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(ended(grandchild));
  if (!ended(grandchild)) ::kill(grandchild, SIGKILL);
}

}  // namespace
}  // namespace phorvex
