// Writes that are killed or die: ExifTool's temporary file beside the photo goes with them, so the
// next write of the photo is not refused with "Temporary file already exists"; one that was there
// before the run is left alone. A write may take longer the larger the files it names.
#include "app/src/editing/exiftool_write.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "app/src/core/error.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/exiftool/exiftool_pool.h"
#include "tests/exiftool_testing.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ScopedEnv;
using testing::TempDir;

// Every tag of the file, as the real ExifTool lists them with -a -G1 (the access time left out:
// reading moves it).
std::string dump_of(const fs::path& file) {
  return run_process("/usr/bin/perl", {testing::bundled_exiftool().string(), "-a", "-G1", "-s",
                                       "--FileAccessDate", file.string()})
      .stdout_bytes;
}

class ExifToolWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    photo_ = testing::copy_fixture("Canon.jpg", dir_.path());
    temporary_ = photo_.string() + "_exiftool_tmp";
  }
  void TearDown() override {
    ExifToolPool::global().set_limits_for_test(size_, deadline_, 120s);
    testing::use_bundled_exiftool();
  }
  // "exiftool" on the search path becomes a stand-in that answers every command with `body`.
  void use_stand_in(const std::string& body) {
    testing::write_exiftool_stand_in(bin_.path() / "exiftool", body);
    BUNDLED_EXIFTOOL_PATH.reset_for_test();
  }
  std::string write_error() {
    try {
      run_exiftool_checked({"-overwrite_original", "-XMP-dc:Title=T", photo_.string()});
      return "(no error)";
    } catch (const Error& e) {
      return e.what();
    }
  }

  const size_t size_ = ExifToolPool::global().size_limit();
  const std::chrono::milliseconds deadline_ = ExifToolPool::global().deadline();
  TempDir dir_, bin_;
  ScopedEnv path_{"PATH", bin_.path().string() + ":/usr/bin:/bin"};
  fs::path photo_;
  std::string temporary_;
};

// The stand-in starts writing (its temporary file appears), then dies or stops answering.
TEST_F(ExifToolWriteTest, AKilledOrDeadWriteLeavesNoTemporaryFile) {
  struct Case {
    const char* what;
    std::string body;
    const char* error;
  };
  const std::string start = "printf partial > '" + temporary_ + "'; ";
  const Case cases[] = {
      {"dies", start + "kill -9 $$",
       "failed to run exiftool: the exiftool process ended during the command (killed by signal 9)"},
      {"misses its deadline", start + "exec sleep 30",
       "failed to run exiftool: no answer from exiftool within 1 second"},
  };
  ExifToolPool::global().set_limits_for_test(2, 1s, 120s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    use_stand_in(c.body);
    const std::string before = dump_of(photo_);
    EXPECT_EQ(write_error(), c.error);
    EXPECT_FALSE(fs::exists(temporary_));
    EXPECT_EQ(dump_of(photo_), before);
  }
  // The next real write of the photo goes through (with the usual deadline: a busy machine may
  // take more than a second to start the real ExifTool).
  ExifToolPool::global().set_limits_for_test(2, deadline_, 120s);
  testing::use_bundled_exiftool();
  EXPECT_EQ(write_error(), "(no error)");
}

// A temporary file that was there before the run is not ours to remove.
TEST_F(ExifToolWriteTest, ATemporaryFileFromBeforeTheRunStays) {
  ExifToolPool::global().set_limits_for_test(2, 1s, 120s);
  testing::write_file(temporary_, "someone else's");
  use_stand_in("kill -9 $$");
  EXPECT_NE(write_error(), "(no error)");
  EXPECT_EQ(testing::read_file(temporary_), "someone else's");
}

// The deadline grows by a second per 5 MB of the files a command names: a stand-in that takes
// two seconds misses a one-second deadline with a small photo, and not with a 60 MB one.
TEST_F(ExifToolWriteTest, TheDeadlineGrowsWithTheFilesSize) {
  EXPECT_EQ(command_deadline(0, 120s), 120s);
  EXPECT_EQ(command_deadline(5'000'000, 120s), 121s);
  EXPECT_EQ(command_deadline(1'000'000'000, 120s), 320s);

  ExifToolPool::global().set_limits_for_test(2, 1s, 120s);
  use_stand_in("sleep 2; echo '    1 image files updated'");
  EXPECT_EQ(write_error(), "failed to run exiftool: no answer from exiftool within 1 second");
  fs::resize_file(photo_, 60'000'000);  // sparse: large without taking room
  EXPECT_EQ(write_error(), "(no error)");
}

}  // namespace
}  // namespace phorvex
