// Photos whose file was replaced by something that is not a regular file (a FIFO, a folder):
// every command that would read it fails that photo at once with a clear message, and the
// catalog and the thumbnail queue stay free for everything else.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "app/src/editing/editing_test_support.h"
#include "app/src/thumbnails/interactive_read_gate.h"
#include "tests/bridge_test_support.h"
#include "tests/exiftool_testing.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;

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
    for (const fs::path& path : {fifo_jpeg, fifo_raw}) {
      bad_.push_back({testing::add_test_photo(catalog(), path), path.string() + " is a named pipe, not a file"});
    }
    bad_.push_back({testing::add_test_photo(catalog(), folder), folder.string() + " is a folder, not a file"});
  }
  static std::string id_args(int64_t id) { return R"({"photoId":)" + std::to_string(id) + "}"; }

  testing::TempDir dir_;
  int64_t good_ = 0;
  std::vector<std::pair<int64_t, std::string>> bad_;
};

// Each refusal is the file-type check's own message, never a deadline's: no command waits on a
// FIFO (one that did would hang the test).
TEST_F(SpecialFilesTest, ThumbnailsAndPreviewsFailThatPhotoAtOnce) {
  for (const auto& [id, message] : bad_) {
    for (const char* command : {"get_thumbnail", "get_preview"}) {
      EXPECT_EQ(error_of(command, id_args(id)), message) << command;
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
    // A value of its own per mode, so that the good photo has something to write each time.
    value_of("edit_photo_field",
             R"({"photoId":)" + std::to_string(good_) + R"(,"field":"title","value":")" + mode + "\"}");
    auto result = value_of("save_photos", "{\"photoIds\":[" + ids + std::to_string(good_) + "]}");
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
  EXPECT_EQ(result["failures"][0]["error"], sidecar.string() + " is a named pipe, not a file");
}

// Makes one call on a thread of its own and answers its envelope, or "" when none came within a
// generous guard; the FIFO is then given an end of file, so that the stalled command finishes.
std::string call_guarded(const std::function<std::string()>& call, const fs::path& fifo) {
  auto answer = std::make_shared<std::promise<std::string>>();
  std::future<std::string> future = answer->get_future();
  std::thread caller([answer, call] { answer->set_value(call()); });
  const bool answered = future.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  while (!answered && future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  caller.join();
  return answered ? future.get() : "";
}

// The catalog lock is held while a track is read: a FIFO in the track's place must answer at once.
TEST_F(SpecialFilesTest, AFifoAsTheTrackAnswersAtOnce) {
  fs::path track = dir_.path() / "track.gpx";
  ASSERT_EQ(::mkfifo(track.c_str(), 0600), 0);
  const std::string expected = "couldn't open " + track.string() + ": it is a named pipe, not a track";
  const std::string ids = "[" + std::to_string(good_) + "]";
  const std::string suggest = R"({"photoIds":)" + ids + R"(,"gpxPath":")" + track.string() + "\"}";
  const std::string geotag = R"({"photoIds":)" + ids + R"(,"gpxPath":")" + track.string() +
                             R"(","timeOffsetSeconds":0,"maxGapSeconds":60})";
  const std::pair<const char*, std::string> calls[] = {
      {"suggest_gpx_offset", suggest}, {"preview_geotag_from_gpx", geotag}, {"apply_geotag_from_gpx", geotag}};
  for (const auto& c : calls) {
    SCOPED_TRACE(c.first);
    std::string envelope = call_guarded([&] { return call(c.first, c.second); }, track);
    ASSERT_FALSE(envelope.empty()) << "no answer";
    EXPECT_EQ(nlohmann::json::parse(envelope)["err"], expected);
  }
  EXPECT_TRUE(value_of("get_catalog").is_object());  // the catalog lock is free again
}

// Outputs the user names in a save dialog: a FIFO there (or a link to one) answers at once with
// the file's name, the FIFO stays as it was, and other commands keep answering.
TEST_F(SpecialFilesTest, AFifoAsTheCsvOrTheSheetAnswersAtOnce) {
  const fs::path fifo = dir_.path() / "out.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string csv = nlohmann::json{{"path", fifo.string()}, {"content", "a,b\n"}}.dump();
  const std::string sheet = nlohmann::json{{"photos", {{{"id", good_}, {"captionLines", {"x"}}, {"columns", nlohmann::json::array()}}}},
                                           {"columnHeaders", nlohmann::json::array()},
                                           {"format", "classic"},
                                           {"pageOrientation", "portrait"},
                                           {"theme", "light"},
                                           {"destPath", fifo.string()}}
                                .dump();
  const std::pair<const char*, std::string> calls[] = {
      {"write_text_file", csv}, {"generate_contact_sheet", sheet}};
  for (const auto& [name, args] : calls) {
    SCOPED_TRACE(name);
    std::string envelope = call_guarded([&] { return call(name, args); }, fifo);
    ASSERT_FALSE(envelope.empty()) << "no answer";
    const std::string failure = std::string(name) == "write_text_file" ? "couldn't write file" : "couldn't write PDF";
    EXPECT_EQ(nlohmann::json::parse(envelope)["err"], failure + ": " + fifo.string() + " is a named pipe, not a file");
    EXPECT_TRUE(value_of("get_catalog").is_object());
  }
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

// A FIFO handed as an application's desktop entry is not read: the application keeps the name
// of its file, and the catalog is never held waiting for a writer.
TEST_F(SpecialFilesTest, AFifoAsAnApplicationEntryIsNotRead) {
  const fs::path fifo = dir_.path() / "viewer.desktop";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string args = nlohmann::json{{"appPath", fifo.string()}}.dump();
  std::string envelope = call_guarded([&] { return call("remember_open_with_app", args); }, fifo);
  ASSERT_FALSE(envelope.empty()) << "no answer";
  auto apps = nlohmann::json::parse(envelope)["ok"];
  ASSERT_EQ(apps.size(), 1u) << envelope;
  EXPECT_EQ(apps[0]["name"], "viewer");
  EXPECT_TRUE(value_of("get_catalog").is_object());
}

// A photo whose file became a FIFO is not moved, and no ExifTool run waits on it; the other
// photo of the batch is renamed.
TEST_F(SpecialFilesTest, RenamingAFifoPhotoFailsItAtOnce) {
  for (const char* mode : {"sidecar", "direct"}) {
    SCOPED_TRACE(mode);
    value_of("set_write_mode", std::string(R"({"mode":")") + mode + "\"}");
    const fs::path fifo = dir_.path() / "fifo.jpg";
    const std::string good_name = std::string("renamed-") + mode + ".jpg";
    const std::string args = R"({"renames":[{"photoId":)" + std::to_string(bad_[0].first) +
                             R"(,"newFilename":"moved.jpg"},{"photoId":)" + std::to_string(good_) +
                             R"(,"newFilename":")" + good_name + "\"}]}";
    std::string envelope = call_guarded([&] { return call("rename_photos", args); }, fifo);
    ASSERT_FALSE(envelope.empty()) << "no answer";
    auto outcomes = nlohmann::json::parse(envelope)["ok"];
    ASSERT_EQ(outcomes.size(), 2u) << envelope;
    EXPECT_EQ(outcomes[0]["ok"], false);
    EXPECT_EQ(outcomes[0]["error"], "the file is a named pipe, not a photo");
    EXPECT_EQ(outcomes[1]["ok"], true);
    EXPECT_TRUE(fs::exists(fs::symlink_status(fifo)));
    EXPECT_FALSE(fs::exists(dir_.path() / "moved.jpg"));
    EXPECT_TRUE(fs::exists(dir_.path() / good_name));
  }
}

// Every ExifTool run refuses an argument naming something that is not a regular file, before a
// process sees it.
TEST_F(SpecialFilesTest, TheRunnerRefusesAFifoArgument) {
  const fs::path fifo = dir_.path() / "fifo.jpg";
  std::string message;
  std::string envelope = call_guarded([&] {
    try {
      exiftool_command_inner().arg("-overwrite_original").arg("-XMP-dc:Title=T").arg(fifo).output();
      return std::string("(no error)");
    } catch (const ProcessStartError& e) {
      return run_failure_message(e);
    }
  }, fifo);
  EXPECT_EQ(envelope, "failed to run exiftool: " + bad_[0].second);
}

}  // namespace
}  // namespace phorvex
