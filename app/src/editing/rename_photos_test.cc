/*
 * Runs rename_photos on real files in a temporary folder, with a test catalog and the bundled
 * ExifTool, and checks what it leaves behind. The fixture copies a sample photo in and gives it a
 * catalog row. A test then sends a batch of requests and compares three things that must agree:
 * the JSON outcome, the row's path and name, and the folder with the recorded old name. The
 * parameterized tests run once per write mode, and the last test loops over both modes itself.
 * Which ExifTool runs is state shared by the whole process, so it is set before any command and
 * put back after a test swaps in a failing wrapper.
 */
#include "app/src/editing/rename_photos.h"

#include <gmock/gmock.h>

#include "app/src/core/error.h"
#include "app/src/editing/editing_test_support.h"
#include "app/src/editing/exiftool_write.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/state/app_state.h"
#include "app/src/exiftool/sidecar_file.h"
#include "tests/exiftool_testing.h"
#include "tests/metadata_dump.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Asks ExifTool for the bare value (-s3), which it ends with a newline, so expected values end in
// "\n". A file without the tag gives an empty string, and the exit status is not looked at.
std::string preserved_name(const fs::path& file) {
  ProcessOutput out =
      exiftool_command_inner().arg("-PreservedFileName").arg("-s3").arg(file.string()).output();
  return out.stdout_bytes;
}

// Names in a folder, sorted.
std::vector<std::string> listing(const fs::path& dir) {
  // A directory iterator gives no promised order, so the names are sorted before they are compared
  // with a literal list. Every entry counts, including folders, dangling links, backups and
  // leftover temporaries, which is how an exact comparison catches stray files.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// GoogleTest builds a new instance for each test and mode, so each starts with an empty folder and
// a fresh catalog, and the first photo added gets id 1.
class RenamePhotosTest : public ::testing::TestWithParam<WriteMode> {
 protected:
  void SetUp() override {
    testing::use_bundled_exiftool();
    set_write_mode(*state_, sidecar() ? "sidecar" : "direct");
  }
  bool sidecar() const { return GetParam() == WriteMode::kSidecar; }
  int64_t add(const std::string& name, const std::string& fixture = "Canon.jpg") {
    fs::copy_file(testing::fixtures_dir() / fixture, dir_ / name);
    // The copy can take over the fixture's permission bits, so a read-only fixture would give a
    // photo the test may not write to.
    fs::permissions(dir_ / name, fs::perms::owner_write, fs::perm_options::add);
    return testing::add_test_photo(*state_, dir_ / name);
  }
  std::string path_of(int64_t id) {
    // Both columns are joined into one value so that a single comparison, against row(), notices a
    // path updated without its filename or the other way round.
    return testing::sql_value(*state_, "SELECT path || '|' || filename FROM photos WHERE id = " +
                                           std::to_string(id));
  }
  std::string row(const fs::path& path) { return path.string() + "|" + path.filename().string(); }
  nlohmann::ordered_json run(const std::vector<RenameRequest>& renames) {
    return rename_photos(*state_, renames);
  }
  // Success becomes "(ok)", so one string comparison covers both results and a failing test prints
  // the reason given by the rename.
  static std::string error_of(const nlohmann::ordered_json& outcome) {
    return outcome["ok"] == true ? "(ok)" : outcome["error"].get<std::string>();
  }

  TempDir dir_;
  std::unique_ptr<CatalogState> state_ = testing::make_test_catalog();
};

TEST_P(RenamePhotosTest, RenamesRecordsTheOldNameAndMovesTheSidecarAlong) {
  int64_t id = add("IMG_1.jpg");
  const std::string before = read_file(dir_ / "IMG_1.jpg");
  auto outcomes = run({{id, "Paris_001.jpg"}});
  // The whole text is compared, which also fixes the order of the keys and the null error on
  // success.
  EXPECT_EQ(outcomes.dump(), "[{\"photoId\":1,\"ok\":true,\"error\":null}]");
  EXPECT_EQ(path_of(id), row(dir_ / "Paris_001.jpg"));
  if (sidecar()) {
    // A sidecar is made at the new name and holds the record; the photo's bytes stay.
    EXPECT_EQ(listing(dir_.path()), (Args{"Paris_001.jpg", "Paris_001.xmp"}));
    EXPECT_EQ(read_file(dir_ / "Paris_001.jpg"), before);
    EXPECT_EQ(preserved_name(dir_ / "Paris_001.xmp"), "IMG_1.jpg\n");
  } else {
    // ExifTool keeps the unmodified file as "<name>_original" when it rewrites one in place. The
    // backup carries the new name, so the record is written after the move.
    EXPECT_EQ(listing(dir_.path()), (Args{"Paris_001.jpg", "Paris_001.jpg_original"}));
    EXPECT_EQ(preserved_name(dir_ / "Paris_001.jpg"), "IMG_1.jpg\n");
  }

  // A second rename keeps the first record and moves the sidecar it now has.
  if (!sidecar()) run_exiftool_checked({"-o", (dir_ / "Paris_001.xmp").string(), (dir_ / "Paris_001.jpg").string()});
  EXPECT_EQ(error_of(run({{id, "Rome_001.jpg"}})[0]), "(ok)");
  EXPECT_TRUE(fs::exists(dir_ / "Rome_001.xmp"));
  EXPECT_FALSE(fs::exists(dir_ / "Paris_001.xmp"));
  // The record still says IMG_1.jpg and not Paris_001.jpg: a rename that finds a recorded name
  // leaves it, so the first name survives any chain of renames.
  EXPECT_EQ(preserved_name(dir_ / (sidecar() ? "Rome_001.xmp" : "Rome_001.jpg")), "IMG_1.jpg\n");
}

TEST_P(RenamePhotosTest, RequestsThatMoveNothing) {
  int64_t id = add("IMG_1.jpg");
  add("taken.jpg");
  fs::create_directory(dir_ / "folder.jpg");
  // The link's target does not exist, so a check that follows links would call this name free. It
  // has to count as taken all the same.
  fs::create_symlink(dir_ / "nowhere.jpg", dir_ / "dangling.jpg");
  const Args before = listing(dir_.path());
  // Each case is a requested name and its expected outcome. In the last one the name holds a NUL
  // byte, so lengths are given: 6 bytes for the name and 31 for the message (23 before the opening
  // quote, two quotes and the 6). Without them the strings would end at the "a".
  struct Case {
    std::string name, error;
  } cases[] = {
      {"IMG_1.jpg", "(ok)"},  // the same name: nothing touched, ExifTool not run
      {"taken.jpg", "a file named \"taken.jpg\" already exists"},
      {"folder.jpg", "a file named \"folder.jpg\" already exists"},
      {"dangling.jpg", "a file named \"dangling.jpg\" already exists"},
      {"", "not a plain file name: \"\""},
      {".", "not a plain file name: \".\""},
      {"..", "not a plain file name: \"..\""},
      {"../IMG_1.jpg", "not a plain file name: \"../IMG_1.jpg\""},
      {"Canon/EOS.jpg", "not a plain file name: \"Canon/EOS.jpg\""},
      {std::string("a\0.jpg", 6), std::string("not a plain file name: \"a\0.jpg\"", 31)},
  };
  testing::ExifToolArgLog log;
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(run({{id, c.name}})[0]), c.error) << c.name;
  }
  // The log is created after the setup, so it sees just the runs of this loop. A count of zero
  // means each request was settled before ExifTool was needed.
  EXPECT_EQ(log.calls().size(), 0u);
  EXPECT_EQ(listing(dir_.path()), before);
  EXPECT_EQ(path_of(id), row(dir_ / "IMG_1.jpg"));
}

TEST_P(RenamePhotosTest, AnotherPhotosSidecarIsNeverOverwritten) {
  int64_t raw = add("IMG_2.jpg");
  write_file(dir_ / "IMG_2.xmp", "the sidecar of IMG_2.jpg");
  int64_t with_sidecar = add("IMG_1.jpg");
  write_file(dir_ / "IMG_1.xmp", "the sidecar of IMG_1.jpg");
  int64_t without = add("IMG_3.jpg");
  // Neither new name is itself in the folder, but swapping the extension for .xmp turns both
  // IMG_2.jpeg and IMG_2.JPG into IMG_2.xmp, which belongs to IMG_2.jpg.
  auto outcomes = run({{with_sidecar, "IMG_2.jpeg"}, {without, "IMG_2.JPG"}});
  // In either mode, with a sidecar or without: IMG_2.jpg would read what the photo saves.
  EXPECT_EQ(error_of(outcomes[0]), "a photo named IMG_2.jpeg would share the sidecar IMG_2.xmp with IMG_2.jpg");
  EXPECT_EQ(error_of(outcomes[1]), "a photo named IMG_2.JPG would share the sidecar IMG_2.xmp with IMG_2.jpg");
  EXPECT_EQ(read_file(dir_ / "IMG_2.xmp"), "the sidecar of IMG_2.jpg");
  EXPECT_EQ(read_file(dir_ / "IMG_1.xmp"), "the sidecar of IMG_1.jpg");
  EXPECT_EQ(path_of(with_sidecar), row(dir_ / "IMG_1.jpg"));
  EXPECT_EQ(path_of(raw), row(dir_ / "IMG_2.jpg"));
}

// A raw file and its JPEG sharing Z.xmp, renamed in one batch to one name, in either order: both
// move and end with one sidecar under the new name that holds the shared values.
TEST_P(RenamePhotosTest, APairRenamedToOneNameKeepsOneSidecar) {
  for (bool jpeg_first : {true, false}) {
    SCOPED_TRACE(jpeg_first ? "JPEG first" : "raw file first");
    // Both rounds share one folder and catalog, so the second uses other letters (Y to M instead
    // of Z to N) and can't collide with files the first left.
    const std::string z = jpeg_first ? "Z" : "Y";
    const std::string n = jpeg_first ? "N" : "M";
    const int64_t jpeg = add(z + ".jpg", "Panasonic.jpg");
    const int64_t raw = add(z + ".rw2", "Panasonic.rw2");
    // The shared sidecar is made directly with ExifTool, and its title is passed on the command
    // line, so finding that title later shows that this sidecar was carried over and not made anew
    // from a photo.
    run_exiftool_checked({"-o", (dir_ / (z + ".xmp")).string(), "-XMP-dc:Title=Shared title",
                          (dir_ / (z + ".rw2")).string()});
    std::vector<RenameRequest> batch = {{jpeg, n + ".jpg"}, {raw, n + ".rw2"}};
    if (!jpeg_first) std::swap(batch[0], batch[1]);
    auto outcomes = run(batch);
    EXPECT_EQ(error_of(outcomes[0]), "(ok)");
    EXPECT_EQ(error_of(outcomes[1]), "(ok)");
    EXPECT_EQ(path_of(jpeg), row(dir_ / (n + ".jpg")));
    EXPECT_EQ(path_of(raw), row(dir_ / (n + ".rw2")));
    Args sidecars;
    for (const std::string& name : listing(dir_.path())) {
      // Keeps only this round's sidecars, under the old or the new name, so an old one left behind
      // would show up beside the new one.
      if (name.ends_with(".xmp") && (name.starts_with(z) || name.starts_with(n))) sidecars.push_back(name);
    }
    EXPECT_EQ(sidecars, Args{n + ".xmp"});
    ProcessOutput title = exiftool_command_inner().arg("-Title").arg("-s3").arg((dir_ / (n + ".xmp")).string()).output();
    EXPECT_EQ(title.stdout_bytes, "Shared title\n");
    if (sidecar()) {
      // The name recorded is the one of the photo that moved first.
      EXPECT_EQ(preserved_name(dir_ / (n + ".xmp")), z + (jpeg_first ? ".jpg\n" : ".rw2\n"));
    }
  }
}

// Names of 250 and 255 bytes leave ExifTool no room for its temporary name beside the file: the
// record is written all the same, and nothing else of the file changes.
TEST_P(RenamePhotosTest, LongNamesAreRenamedAndRecorded) {
  // File names are commonly limited to 255 bytes. ExifTool's "_exiftool_tmp" adds 13, so even 250
  // becomes 263, and "_original" adds 9, giving 259.
  for (size_t length : {250u, 255u}) {
    SCOPED_TRACE(length);
    const int64_t id = add("IMG_" + std::to_string(length) + ".jpg");
    const std::vector<std::string> before = testing::metadata_dump(dir_ / ("IMG_" + std::to_string(length) + ".jpg"));
    // The filler letter differs by length: 250 % 26 is 16, a "q", and 255 % 26 is 21, a "v". For
    // 250 that makes 246 letters and the 4 bytes of ".jpg".
    const std::string name = std::string(length - 4, 'a' + length % 26) + ".jpg";
    ASSERT_EQ(name.size(), length);
    EXPECT_EQ(error_of(run({{id, name}})[0]), "(ok)");
    EXPECT_EQ(path_of(id), row(dir_ / name));
    // ".xmp" is as long as ".jpg", so the sidecar's name is just as long as the photo's and meets
    // the same limit.
    const fs::path target = sidecar() ? fs::path(sidecar_path((dir_ / name).string())) : dir_ / name;
    EXPECT_EQ(preserved_name(target), "IMG_" + std::to_string(length) + ".jpg\n");
    if (!sidecar()) {
      // The record is the one change; no backup fits beside such a name.
      const std::vector<std::string> changes = testing::dump_changes(before, testing::metadata_dump(dir_ / name));
      ASSERT_EQ(changes.size(), 1u) << ::testing::PrintToString(changes);
      EXPECT_TRUE(changes[0].starts_with("+ [XMP-xmpMM]")) << changes[0];
    }
    // A rename back reads the record and leaves it.
    EXPECT_EQ(error_of(run({{id, "IMG_" + std::to_string(length) + ".jpg"}})[0]), "(ok)");
  }
  // Nothing but the photos and, in sidecar mode, their sidecars: no temporary is left.
  EXPECT_EQ(listing(dir_.path()), sidecar() ? (Args{"IMG_250.jpg", "IMG_250.xmp", "IMG_255.jpg", "IMG_255.xmp"})
                                            : (Args{"IMG_250.jpg", "IMG_255.jpg"}));
}

// A pair without a sidecar renamed to one name: in sidecar mode the first half's rename makes the
// sidecar of the new name, and the second shares it.
TEST_P(RenamePhotosTest, APairWithoutASidecarRenamedToOneNameSharesTheNewOne) {
  const int64_t jpeg = add("Z.jpg", "Panasonic.jpg");
  const int64_t raw = add("Z.rw2", "Panasonic.rw2");
  auto outcomes = run({{jpeg, "N.jpg"}, {raw, "N.rw2"}});
  EXPECT_EQ(error_of(outcomes[0]), "(ok)");
  EXPECT_EQ(error_of(outcomes[1]), "(ok)");
  EXPECT_EQ(path_of(raw), row(dir_ / "N.rw2"));
  if (sidecar()) {
    EXPECT_EQ(listing(dir_.path()), (Args{"N.jpg", "N.rw2", "N.xmp"}));
    // The JPEG moved first and its old name was recorded. The raw file then finds a record in the
    // shared sidecar and leaves it, so Z.rw2 does not appear there.
    EXPECT_EQ(preserved_name(dir_ / "N.xmp"), "Z.jpg\n");
  } else {
    // Without a sidecar each file holds its own record, so each is rewritten and gets its own
    // backup.
    EXPECT_EQ(listing(dir_.path()), (Args{"N.jpg", "N.jpg_original", "N.rw2", "N.rw2_original"}));
  }
}

TEST_P(RenamePhotosTest, AFailedPhotoMovePutsTheSidecarBack) {
  int64_t id = add("IMG_1.jpg");
  write_file(dir_ / "IMG_1.xmp", "sidecar");
  // The sidecar's name (".xmp") still fits, the photo's does not.
  const std::string long_name = std::string(251, 'a') + ".jpeg";
  // The photo's name would be 251 + 5 = 256 bytes, one over the limit, while the sidecar's is 251
  // + 4 = 255 and fits. The sidecar's move can therefore succeed where the photo's fails, and it
  // has to be undone.
  EXPECT_EQ(error_of(run({{id, long_name}})[0]), "couldn't rename file: the name is too long");
  EXPECT_EQ(listing(dir_.path()), (Args{"IMG_1.jpg", "IMG_1.xmp"}));
  EXPECT_EQ(path_of(id), row(dir_ / "IMG_1.jpg"));
}

// A wrapper placed first on the search path that fails the record write of IMG_1, after running
// `before_failing` in the shell; every other command goes to the bundled ExifTool. It serves both
// a one-shot run and a long-lived one (commands read from its standard input).
class FailingRecordWrite {
 public:
  explicit FailingRecordWrite(const std::string& before_failing = "") {
    // The shell text goes into a script of its own, so its quotes need no escaping inside the Perl
    // source below.
    write_file(bin_ / "before-failing", "#!/bin/sh\n" + before_failing + "\n");
    fs::permissions(bin_ / "before-failing", fs::perms::owner_all);
    // A command fails if an argument has "PreservedFileName=" followed by IMG_1. Reading the tag
    // has no "=", so lookups still reach ExifTool. Without -stay_open the arguments are checked
    // once. With it, lines are collected up to "-executeN" and passed on whole, or answered here
    // as ExifTool would: the -echo4 marker with 1 on standard error, then "{readyN}" on standard
    // output, so the caller isn't left waiting. Both output handles are unbuffered, since a
    // command stuck in a buffer would stall both sides.
    write_file(bin_ / "exiftool",
               "#!/usr/bin/perl\n"
               "use strict;\n"
               "my $script = '" + testing::bundled_exiftool().string() + "';\n"
               "my $before = '" + (bin_ / "before-failing").string() + "';\n"
               "sub failing { return join(\"\\n\", @_) =~ /PreservedFileName=[^\\n]*IMG_1/; }\n"
               "my ($stay) = grep { $ARGV[$_] eq '-stay_open' } 0 .. $#ARGV;\n"
               "unless (defined $stay) {\n"
               "  if (failing(@ARGV)) { system($before); print STDERR \"Error: disk says no\\n\"; exit 1; }\n"
               "  exec '/usr/bin/perl', $script, @ARGV;\n"
               "}\n"
               "open(my $tool, '|-', '/usr/bin/perl', $script, @ARGV) or die;\n"
               "select((select($tool), $| = 1)[0]);\n"
               "$| = 1;\n"
               "my @lines;\n"
               "while (my $line = <STDIN>) {\n"
               "  push @lines, $line;\n"
               "  next unless $line =~ /^-execute(\\d+)$/;\n"
               "  my $n = $1;\n"
               "  my @args = map { (my $a = $_) =~ s/\\n$//; $a } @lines;\n"
               "  if (failing(@args)) {\n"
               "    my ($echo) = grep { $args[$_] eq '-echo4' } 0 .. $#args;\n"
               "    (my $marker = $args[$echo + 1]) =~ s/:.*//;\n"
               "    system($before);\n"
               "    syswrite(STDERR, \"Error: disk says no\\n$marker:1}\\n\");\n"
               "    syswrite(STDOUT, \"{ready$n}\\n\");\n"
               "  } else {\n"
               "    print $tool @lines;\n"
               "  }\n"
               "  @lines = ();\n"
               "}\n"
               "print $tool @lines;\n"
               "close $tool;\n");
    fs::permissions(bin_ / "exiftool", fs::perms::owner_all);
    // The ExifTool path found earlier is remembered, so it is dropped here to make the next
    // command search again. This has to follow the writing of the wrapper, which must be there to
    // be found.
    BUNDLED_EXIFTOOL_PATH.reset_for_test();
  }
  // A destructor's body runs before the members are destroyed, so the bundled ExifTool is chosen
  // again while the wrapper's folder still exists.
  ~FailingRecordWrite() { testing::use_bundled_exiftool(); }

 private:
  TempDir bin_;
  // Declared after bin_ because its value uses bin_'s path, and members are initialized in
  // declaration order. PATH must already be set in the environment.
  testing::ScopedEnv path_{"PATH", bin_.path().string() + ":" + std::getenv("PATH")};
};

TEST_P(RenamePhotosTest, AFailedRecordPutsEverythingBack) {
  int64_t id = add("IMG_1.jpg");
  int64_t next = add("IMG_2.jpg");
  const std::string before = read_file(dir_ / "IMG_1.jpg");
  nlohmann::ordered_json outcomes;
  {
    FailingRecordWrite wrapper;
    // Only the first photo's record mentions IMG_1. The second writes IMG_2.jpg, which the wrapper
    // passes on, so the batch must carry on after a failure.
    outcomes = run({{id, "A.jpg"}, {next, "B.jpg"}});
  }
  EXPECT_EQ(error_of(outcomes[0]), "ExifTool answered: disk says no");
  EXPECT_EQ(error_of(outcomes[1]), "(ok)");
  EXPECT_EQ(path_of(id), row(dir_ / "IMG_1.jpg"));
  EXPECT_EQ(read_file(dir_ / "IMG_1.jpg"), before);
  // No sidecar made for the failed photo is left behind.
  EXPECT_EQ(listing(dir_.path()), sidecar() ? (Args{"B.jpg", "B.xmp", "IMG_1.jpg"})
                                     : (Args{"B.jpg", "B.jpg_original", "IMG_1.jpg"}));
}

TEST_P(RenamePhotosTest, APhotoThatCannotGoBackKeepsItsRowOnTheFile) {
  int64_t id = add("IMG_1.jpg");
  nlohmann::ordered_json outcomes;
  {
    // Something takes the old name while the record is being written.
    FailingRecordWrite wrapper("echo squatter > '" + (dir_ / "IMG_1.jpg").string() + "';");
    outcomes = run({{id, "A.jpg"}});
  }
  // The answer is the failed record, the first cause, and not the move back that failed after it.
  EXPECT_EQ(error_of(outcomes[0]), "ExifTool answered: disk says no");
  // The newcomer's bytes are intact, so putting a photo back must not replace a file that has
  // taken its old name.
  EXPECT_EQ(read_file(dir_ / "IMG_1.jpg"), "squatter\n");
  EXPECT_TRUE(fs::exists(dir_ / "A.jpg"));
  EXPECT_EQ(path_of(id), row(dir_ / "A.jpg"));  // the catalog never points at a missing file
}

TEST_P(RenamePhotosTest, ASidecarPathThatDoesNotChangeStays) {
  int64_t id = add("IMG_1.jpg");
  run_exiftool_checked({"-o", (dir_ / "IMG_1.xmp").string(), (dir_ / "IMG_1.jpg").string()});
  // Both IMG_1.jpg and IMG_1.jpeg lead to IMG_1.xmp, so the photo's own sidecar must not be taken
  // for another photo's and refused.
  EXPECT_EQ(error_of(run({{id, "IMG_1.jpeg"}})[0]), "(ok)");
  EXPECT_TRUE(fs::exists(dir_ / "IMG_1.xmp"));
  EXPECT_EQ(preserved_name(dir_ / (sidecar() ? "IMG_1.xmp" : "IMG_1.jpeg")), "IMG_1.jpg\n");
}

TEST_P(RenamePhotosTest, AStaleRowOnTheNewPathFailsOnlyThatPhoto) {
  int64_t id = add("IMG_1.jpg");
  int64_t next = add("IMG_2.jpg");
  // Only a row is added, with no file. The folder therefore shows the name as free, and the
  // refusal comes from the catalog's unique path.
  testing::add_test_photo(*state_, dir_ / "Gone.jpg");  // its file was removed outside the app
  auto outcomes = run({{id, "Gone.jpg"}, {next, "Kept.jpg"}});
  EXPECT_EQ(error_of(outcomes[0]), "UNIQUE constraint failed: photos.path");
  EXPECT_EQ(error_of(outcomes[1]), "(ok)");
  // The photo is back under its old name, and neither it nor a sidecar stays at the new one, so
  // disk and catalog still agree.
  EXPECT_TRUE(fs::exists(dir_ / "IMG_1.jpg"));
  EXPECT_FALSE(fs::exists(dir_ / "Gone.jpg"));
  EXPECT_FALSE(fs::exists(dir_ / "Gone.xmp"));
  EXPECT_EQ(path_of(id), row(dir_ / "IMG_1.jpg"));
  EXPECT_EQ(path_of(next), row(dir_ / "Kept.jpg"));
}

TEST_P(RenamePhotosTest, TwoRequestsForOneNameAndAnUnknownId) {
  int64_t a = add("IMG_1.jpg");
  int64_t b = add("IMG_2.jpg");
  // An id without a row fails alone; the others are renamed.
  auto outcomes = run({{999, "Y.jpg"}, {a, "X.jpg"}});
  EXPECT_EQ(error_of(outcomes[0]), "Photo not found");
  EXPECT_EQ(error_of(outcomes[1]), "(ok)");
  EXPECT_FALSE(fs::exists(dir_ / "Y.jpg"));
  EXPECT_EQ(path_of(a), row(dir_ / "X.jpg"));
  // Requests are carried out in order, each against the folder as the one before left it: the
  // first takes Same.jpg, so the second finds it in use.
  outcomes = run({{a, "Same.jpg"}, {b, "Same.jpg"}});
  EXPECT_EQ(error_of(outcomes[0]), "(ok)");
  EXPECT_EQ(error_of(outcomes[1]), "a file named \"Same.jpg\" already exists");
  EXPECT_EQ(run({}).dump(), "[]");
}

// Runs each TEST_P of the fixture once per mode. The function supplies the suffix of the test's
// name, which GoogleTest requires to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(BothModes, RenamePhotosTest,
                         ::testing::Values(WriteMode::kSidecar, WriteMode::kDirect),
                         [](const auto& info) {
                           return std::string(info.param == WriteMode::kSidecar ? "Sidecar" : "Direct");
                         });

TEST(RenameArgumentsTest, TheRunsOfOnePhotoInEachMode) {
  testing::use_bundled_exiftool();
  TempDir dir;
  for (WriteMode mode : {WriteMode::kSidecar, WriteMode::kDirect}) {
    auto state = testing::make_test_catalog();
    set_write_mode(*state, mode == WriteMode::kSidecar ? "sidecar" : "direct");
    fs::copy_file(testing::fixtures_dir() / "Canon.jpg", dir / "a.jpg", fs::copy_options::overwrite_existing);
    const int64_t id = testing::add_test_photo(*state, dir / "a.jpg");
    // Created after the catalog and photo are ready, so the log holds only what the rename itself
    // runs.
    testing::ExifToolArgLog log;
    auto outcomes = rename_photos(*state, {{id, "b.jpg"}});
    ASSERT_EQ(outcomes[0]["ok"], true) << outcomes.dump();
    const std::string b = (dir / "b.jpg").string(), xmp = (dir / "b.xmp").string();
    if (mode == WriteMode::kSidecar) {
      // The photo is already at b.jpg when the sidecar is made from it, then the record is looked
      // for, and written only because none was found. -overwrite_original keeps a b.xmp_original
      // from appearing.
      EXPECT_EQ(log.calls(), (std::vector<Args>{{"-o", xmp, b},
                                                {"-m", "-PreservedFileName", "-s3", xmp},
                                                {"-overwrite_original", "-XMP-xmpMM:PreservedFileName=a.jpg", xmp}}));
    } else {
      // No sidecar is made, and the write goes without -overwrite_original, so ExifTool keeps a
      // backup of the photo.
      EXPECT_EQ(log.calls(), (std::vector<Args>{{"-m", "-PreservedFileName", "-s3", b},
                                                {"-XMP-xmpMM:PreservedFileName=a.jpg", b}}));
    }
    // A rename that has finished leaves no row in photo_renames, in either mode.
    EXPECT_EQ(testing::sql_value(*state, "SELECT COUNT(*) FROM photo_renames"), "0");
    // The next mode uses the same folder, and a b.jpg left in it would make its rename fail as a
    // name already taken.
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
  }
}

}  // namespace
}  // namespace phorvex
