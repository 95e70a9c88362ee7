#include "app/platform/process_runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

TEST(ProcessRunnerTest, MissingProgramIsAStartError) {
  try {
    run_process("phorvex-no-such-program", {});
    FAIL() << "expected a start error";
  } catch (const ProcessStartError& e) {
    EXPECT_STREQ(e.what(), "No such file or directory");
  }
  EXPECT_THROW(run_process("/nonexistent/tool", {}), ProcessStartError);
}

}  // namespace
}  // namespace phorvex
