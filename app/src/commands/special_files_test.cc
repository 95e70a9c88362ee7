// Photos whose file was replaced by something that is not a regular file (a FIFO, a folder):
// every command that would read it fails that photo at once with a clear message, and the
// catalog and the thumbnail queue stay free for everything else.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "app/src/commands/bridge_test_support.h"
#include "app/src/editing/editing_test_support.h"
#include "app/src/thumbnails/interactive_read_gate.h"
#include "tests/exiftool_testing.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class SpecialFilesTest : public testing::BridgeTest {
 protected:
  void SetUp() override {
    testing::use_bundled_exiftool();
    testing::exec_sql(catalog(), "INSERT INTO folders (id, path, name) VALUES (1, '/p', 'p')");
    good_ = testing::add_test_photo(catalog(), testing::copy_fixture("Canon.jpg", dir_.path()));
    fs::path fifo_jpeg = dir_.path() / "fifo.jpg";
    fs::path fifo_raw = dir_.path() / "fifo.nef";
    fs::path folder = dir_.path() / "folder.jpg";
    ASSERT_EQ(::mkfifo(fifo_jpeg.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(fifo_raw.c_str(), 0600), 0);
    fs::create_directory(folder);
    for (const fs::path& path : {fifo_jpeg, fifo_raw, folder}) {
      bad_.push_back({testing::add_test_photo(catalog(), path), "Not a regular file: " + path.string()});
    }
  }
  static std::string id_args(int64_t id) { return R"({"photoId":)" + std::to_string(id) + "}"; }

  testing::TempDir dir_;
  int64_t good_ = 0;
  std::vector<std::pair<int64_t, std::string>> bad_;
};

TEST_F(SpecialFilesTest, ThumbnailsAndPreviewsFailThatPhotoAtOnce) {
  for (const auto& [id, message] : bad_) {
    for (const char* command : {"get_thumbnail", "get_preview"}) {
      Clock::time_point start = Clock::now();
      EXPECT_EQ(error_of(command, id_args(id)), message) << command;
      EXPECT_LT(Clock::now() - start, std::chrono::seconds(1)) << command << " " << message;
    }
  }
  EXPECT_EQ(InteractiveReadGate::global().running_jobs(), 0u);
  EXPECT_TRUE(value_of("get_thumbnail", id_args(good_)).is_string());
}

TEST_F(SpecialFilesTest, SavingFailsThosePhotosAndKeepsThemPending) {
  for (const char* mode : {"sidecar", "direct"}) {
    SCOPED_TRACE(mode);
    value_of("set_write_mode", std::string(R"({"mode":")") + mode + "\"}");
    std::string ids;
    for (const auto& [id, message] : bad_) {
      value_of("edit_photo_field", R"({"photoId":)" + std::to_string(id) + R"(,"field":"title","value":"T"})");
      ids += std::to_string(id) + ",";
    }
    value_of("edit_photo_field", R"({"photoId":)" + std::to_string(good_) + R"(,"field":"title","value":"T"})");
    Clock::time_point start = Clock::now();
    auto result = value_of("save_photos", "{\"photoIds\":[" + ids + std::to_string(good_) + "]}");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(result["updated"], 1);
    ASSERT_EQ(result["failures"].size(), bad_.size());
    for (size_t i = 0; i < bad_.size(); ++i) {
      EXPECT_EQ(result["failures"][i]["photoId"], bad_[i].first);
      EXPECT_EQ(result["failures"][i]["error"], bad_[i].second);
    }
    auto photos = value_of("get_catalog")["photos"];
    for (const auto& photo : photos) {
      EXPECT_EQ(photo["dirty"], photo["id"] != good_) << photo["filename"];
    }
    EXPECT_EQ(error_of("discard_photo", id_args(bad_[0].first)), bad_[0].second);
  }
}

TEST_F(SpecialFilesTest, ASidecarThatIsNotAFileFailsThatPhoto) {
  fs::path sidecar = dir_.path() / "Canon.xmp";
  ASSERT_EQ(::mkfifo(sidecar.c_str(), 0600), 0);
  value_of("edit_photo_field", R"({"photoId":)" + std::to_string(good_) + R"(,"field":"title","value":"T"})");
  auto result = value_of("save_photos", "{\"photoIds\":[" + std::to_string(good_) + "]}");
  EXPECT_EQ(result["updated"], 0);
  ASSERT_EQ(result["failures"].size(), 1u);
  EXPECT_EQ(result["failures"][0]["error"], "Not a regular file: " + sidecar.string());
}

}  // namespace
}  // namespace phorvex
