/*
 * Checks how ExifTool commands are put together, what running them gives back, and the
 * configuration file they hand to ExifTool. The builders are compared by their argv(), and several
 * tests go on to run ExifTool on fixture photos or on a path that isn't there. The choice of
 * configuration file is kept for the whole process, so the fixture points TMPDIR at a fresh folder
 * and forgets that choice around each test. Other tests call ensure_look_config directly on a path
 * of their own, to see when it leaves a file alone and when it replaces it.
 */
#include "app/src/exiftool/exiftool_command.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "app/platform/paths.h"
#include "app/src/exiftool/look_config.h"
#include "tests/exiftool_testing.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

class ExifToolCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_bundled_exiftool();
    // Without this reset a command could name a configuration file in the folder of an earlier
    // test.
    reset_look_config_for_test();
  }
  void TearDown() override { reset_look_config_for_test(); }

  // Declared before tmpdir_, whose initialiser reads its path; members are destroyed in reverse
  // order, so the folder outlives the variables that point to it.
  TempDir tmp_;
  ScopedEnv tmpdir_{"TMPDIR", tmp_.path().string()};
  ScopedEnv runtime_{"XDG_RUNTIME_DIR", "", true};
};

// Only argv() is looked at and nothing runs, so the photo needn't exist.
TEST_F(ExifToolCommandTest, BundledScriptRunsThroughPerl) {
  ExifToolCommand cmd = exiftool_command_inner();
  cmd.arg("-j").arg(fs::path("/photos/a.jpg"));
  std::string script = testing::bundled_exiftool().string();
  EXPECT_EQ(cmd.program, "/usr/bin/perl");
  EXPECT_EQ(cmd.script, script);
  EXPECT_EQ(cmd.argv(), (std::vector<std::string>{script, "-j", "/photos/a.jpg"}));
}

TEST_F(ExifToolCommandTest, ConfigComesBeforeTheCallersArguments) {
  ExifToolCommand cmd = exiftool_command_with_config();
  cmd.arg("-j").arg("/photos/a.jpg");
  fs::path config = paths::private_temp_dir() / kLookConfigFileName;
  // The private folder sits directly in TMPDIR, so two steps up from the file is tmp_.
  EXPECT_EQ(config.parent_path().parent_path(), tmp_.path());
  EXPECT_EQ(cmd.argv(), (std::vector<std::string>{testing::bundled_exiftool().string(), "-config",
                                                  config.string(), "-j", "/photos/a.jpg"}));
  EXPECT_EQ(testing::read_file(config), LOOK_CONFIG_TEXT);
  // Pins the text's length in bytes: an edit of the configuration has to change this number too.
  EXPECT_EQ(LOOK_CONFIG_TEXT.size(), 3249u);
}

TEST_F(ExifToolCommandTest, WithoutScriptTheSearchPathIsUsed) {
  // SetUp has already set the path; emptying it also lets the test set another one below.
  BUNDLED_EXIFTOOL_PATH.reset_for_test();
  ExifToolCommand cmd = exiftool_command_inner();
  EXPECT_EQ(cmd.program, "exiftool");
  EXPECT_FALSE(cmd.script);
  EXPECT_TRUE(cmd.argv().empty());

  // A script path that names no file falls back the same way.
  BUNDLED_EXIFTOOL_PATH.set((tmp_.path() / "missing" / "exiftool").string());
  EXPECT_EQ(exiftool_command_inner().program, "exiftool");

  TempDir empty;
  // With an empty folder as the whole search path no "exiftool" is found, and the ENOENT text
  // follows the prefix of run_failure_message.
  ScopedEnv path("PATH", empty.path().string());
  try {
    exiftool_command_inner().arg("-ver").output();
    FAIL() << "expected a start error";
  } catch (const ProcessStartError& e) {
    EXPECT_EQ(run_failure_message(e), "failed to run exiftool: No such file or directory");
  }
}

// The reads' commands add "-m" after what belongs to how ExifTool starts, and get lists of more
// than 1,000 items whole from each kind of process (plain, configured, with the MWG module).
TEST_F(ExifToolCommandTest, ReadCommandsGetLongListsWhole) {
  const fs::path file = testing::copy_fixture("Canon.jpg", tmp_.path());
  ExifToolCommand write = exiftool_command_inner();
  // "-sep ," makes ExifTool split the one value "1,2,...,1500" into 1,500 separate keywords.
  write.arg("-overwrite_original").arg("-sep").arg(",");
  std::string items;
  for (int i = 1; i <= 1500; ++i) items += (i > 1 ? "," : "") + std::to_string(i);
  ASSERT_TRUE(write.arg("-XMP-dc:Subject=" + items).arg(file).output().success());

  const std::string script = testing::bundled_exiftool().string();
  const std::string config = (paths::private_temp_dir() / kLookConfigFileName).string();
  // "-m" has to follow the start-up arguments, because run() looks for "-config" and "-use MWG"
  // only at the front of args. With the field rules args is {-config, path, -use, MWG, -m}: the
  // first four go to the start of the process and "-m" travels with the command.
  const struct {
    const char* what;
    ExifToolCommand (*build)();
    std::vector<std::string> argv;
  } cases[] = {
      {"plain", exiftool_read_command, {script, "-m"}},
      {"configured", exiftool_read_command_with_config, {script, "-config", config, "-m"}},
      {"field rules", exiftool_read_command_with_field_rules, {script, "-config", config, "-use", "MWG", "-m"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.build().argv(), c.argv) << c.what;
    // The warning is asked for along with the list, so that a list cut short would also show
    // itself there.
    ProcessOutput out = c.build().arg("-j").arg("-XMP-dc:Subject").arg("-ExifTool:Warning").arg(file).output();
    ASSERT_TRUE(out.success()) << c.what << ": " << out.stderr_bytes;
    const nlohmann::json record = nlohmann::json::parse(out.stdout_bytes).at(0);
    EXPECT_EQ(record["Subject"].size(), 1500u) << c.what;
    // ExifTool's JSON writes values that look like numbers unquoted, hence the comparison with a
    // number.
    EXPECT_EQ(record["Subject"].back(), 1500) << c.what;
    // The message is built only when the check fails, so record["Warning"] is read only when the
    // key exists, as a const record requires.
    EXPECT_FALSE(record.contains("Warning")) << c.what << ": " << record["Warning"];
  }
}

TEST_F(ExifToolCommandTest, OutputAnswersStatusAndStreamsAndCanRunAgain) {
  ExifToolCommand cmd = exiftool_command_inner();
  cmd.arg("-j").arg((tmp_.path() / "absent.jpg").string());
  ProcessOutput first = cmd.output();
  // A path that isn't there passes the look at the named files, so ExifTool itself reports it: an
  // exit code of 1 is an answer, not an exception.
  EXPECT_EQ(first.exit_code, 1);
  EXPECT_EQ(first.stdout_bytes, "");
  EXPECT_NE(first.stderr_bytes.find("File not found"), std::string::npos);
  ProcessOutput second = cmd.output();
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_EQ(cmd.args.size(), 2u);
}

TEST_F(ExifToolCommandTest, ConfigDefinesTheLookTag) {
  ExifToolCommand cmd = exiftool_command_with_config();
  // The tag is known to ExifTool only through the configuration file, so finding it in the output
  // shows that the file was read.
  cmd.arg("-j").arg("-n").arg("-PhorvexCameraLook").arg(testing::fixtures_dir() / "FujiFilm.raf");
  ProcessOutput out = cmd.output();
  ASSERT_TRUE(out.success()) << out.stderr_bytes;
  EXPECT_NE(out.stdout_bytes.find("\"PhorvexCameraLook\": \"F0/Standard (Provia)\""), std::string::npos)
      << out.stdout_bytes;
}

TEST_F(ExifToolCommandTest, MatchingConfigIsLeftAloneAndAnyOtherContentReplaced) {
  fs::path path = tmp_.path() / "look.config";
  ASSERT_TRUE(ensure_look_config(path));
  struct stat before;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  ASSERT_TRUE(ensure_look_config(path));
  struct stat after;
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // A file swapped for a new one would show another inode, one rewritten in place another
  // modification time.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);

  std::string changed(LOOK_CONFIG_TEXT);
  // One byte differs and the length stays the same, so comparing sizes alone wouldn't notice. The
  // other contents are one byte too long, far too short, and not valid UTF-8.
  changed[100] = 'X';
  for (const std::string& content : {changed, std::string(LOOK_CONFIG_TEXT) + "\n", std::string("1;\n"),
                                     std::string("\xff\xfe")}) {
    testing::write_file(path, content);
    ASSERT_TRUE(ensure_look_config(path));
    EXPECT_EQ(testing::read_file(path), LOOK_CONFIG_TEXT);
  }
}

// Even a link whose target holds the right text must give way to a regular file, since the target
// could change later.
TEST_F(ExifToolCommandTest, ALinkInPlaceOfTheConfigIsReplacedNotFollowed) {
  fs::path target = tmp_.path() / "elsewhere.pl";
  testing::write_file(target, std::string(LOOK_CONFIG_TEXT));
  fs::path path = tmp_.path() / "look.config";
  fs::create_symlink(target, path);
  ASSERT_TRUE(ensure_look_config(path));
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(testing::read_file(path), LOOK_CONFIG_TEXT);
  EXPECT_EQ(testing::read_file(target), LOOK_CONFIG_TEXT);

  // A link to other content is not written through either.
  fs::remove(path);
  testing::write_file(target, "other");
  fs::create_symlink(target, path);
  ASSERT_TRUE(ensure_look_config(path));
  EXPECT_EQ(testing::read_file(target), "other");
}

TEST_F(ExifToolCommandTest, ConfigIsPrivate) {
  ExifToolCommand cmd = exiftool_command_with_config();
  // Stops the test here if no configuration was made, as args[1] is read next.
  ASSERT_EQ(cmd.args.size(), 2u);
  struct stat dir, file;
  // lstat doesn't follow links, so a link in place of the file would fail the S_ISREG check below.
  ASSERT_EQ(::lstat(fs::path(cmd.args[1]).parent_path().c_str(), &dir), 0);
  ASSERT_EQ(::lstat(cmd.args[1].c_str(), &file), 0);
  // The folder's mode must be exactly 0700; for the file only the group and other bits are
  // checked, and the owner's are left open.
  EXPECT_EQ(dir.st_mode & 0777, 0700u);
  EXPECT_EQ(file.st_mode & 0077, 0u);
  EXPECT_TRUE(S_ISREG(file.st_mode));
}

TEST_F(ExifToolCommandTest, FirstCallsFromManyThreadsAgreeOnOneFile) {
  std::vector<std::vector<std::string>> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    // Each thread writes only its own element of a vector that was sized beforehand, so no lock is
    // needed; the joins come before the first read.
    threads.emplace_back([&seen, i] { seen[i] = exiftool_command_with_config().args; });
  }
  for (std::thread& t : threads) t.join();
  ASSERT_EQ(seen[0].size(), 2u);
  for (const auto& args : seen) EXPECT_EQ(args, seen[0]);
  EXPECT_EQ(testing::read_file(seen[0][1]), LOOK_CONFIG_TEXT);
  // No temporary file is left behind beside it.
  size_t entries = 0;
  for (const auto& e : fs::directory_iterator(fs::path(seen[0][1]).parent_path())) entries += !e.is_directory();
  EXPECT_EQ(entries, 1u);
}

// The temporary folder is named as a regular file, under which no folder can be created, whatever
// rights the user running the test has.
TEST_F(ExifToolCommandTest, UnwritableTemporaryFolderMeansNoConfigForTheWholeProcess) {
  fs::path blocker = tmp_.path() / "not-a-folder";
  testing::write_file(blocker, "");
  {
    ScopedEnv tmpdir("TMPDIR", blocker.string());
    // The command is still built, just without "-config" and its path.
    EXPECT_EQ(exiftool_command_with_config().args.size(), 0u);
  }
  // The folder is usable again, but the decision stands.
  EXPECT_EQ(exiftool_command_with_config().args.size(), 0u);
}

}  // namespace
}  // namespace phorvex
