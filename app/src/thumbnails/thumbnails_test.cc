#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "app/src/images/image_decoder.h"
#include "app/src/images/jpeg_codec.h"
#include "app/src/images/orientation.h"
#include "app/src/images/png_codec.h"
#include "app/src/thumbnails/interactive_read_gate.h"
#include "app/src/thumbnails/preview.h"
#include "app/src/thumbnails/preview_command.h"
#include "app/src/thumbnails/thumbnail_command.h"
#include "app/src/thumbnails/thumbnail_maker.h"
#include "app/src/thumbnails/thumbnail_name.h"
#include "tests/bridge_test_support.h"
#include "tests/catalog_fixture.h"
#include "tests/exiftool_testing.h"
#include "tests/heic_testing.h"
#include "tests/pending_testing.h"
#include "tests/test_images.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using testing::colour_distance;
using testing::pixel_at;
using testing::Rgb;

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

using testing::error_message;

using testing::settle;

// An embedded-image reader that answers from a table and records the tags it was asked for.
struct FakeTags {
  std::map<std::string, std::string> answers;
  std::vector<std::string> asked;
  PreviewTagReader reader() {
    return [this](const std::string& tag, const std::string&) -> std::optional<std::string> {
      asked.push_back(tag);
      auto it = answers.find(tag);
      if (it == answers.end()) return std::nullopt;
      return it->second;
    };
  }
};

std::vector<std::string> folder_names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ThumbnailNameTest, IdDashHashDotJpg) {
  EXPECT_EQ(thumbnail_file_name(7, "/photos/a.jpg"), "7-abdddff97c0a2d86.jpg");
  EXPECT_EQ(thumbnail_file_name(-3, ""), "-3-cbf29ce484222325.jpg");
  EXPECT_EQ(thumbnail_file_name(12, "/p/564.jpg"), "12-0003f7395b8322d9.jpg");  // zero-padded
  EXPECT_EQ(fnv1a_64("\xE9"), 0xaf64644c8602d3a4ULL);  // bytes, not characters
}

// Runs one gated job per call on its own thread; the job records its start and holds its slot
// until told to finish.
class GateJobs {
 public:
  explicit GateJobs(InteractiveReadGate& gate) : gate_(gate) {}
  ~GateJobs() {
    for (auto& [name, p] : finish_) p.set_value();
    for (auto& t : threads_) t.join();
  }

  void request(const std::string& name) {
    auto finished = finish_[name].get_future().share();
    threads_.emplace_back([this, name, finished] {
      InteractiveReadGate::JobSlot slot = gate_.acquire_job_slot();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        started_.push_back(name);
      }
      finished.wait();
    });
  }
  void finish(const std::string& name) {
    finish_[name].set_value();
    finish_.erase(name);
  }
  std::vector<std::string> started() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }
  // Waits until `count` jobs have started (or ten seconds have passed: a loaded machine may be
  // slow to run the threads, never slow enough to matter here).
  std::vector<std::string> await_started(size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (started().size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return started();
  }
  void await_waiting(size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (gate_.waiting_jobs() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(gate_.waiting_jobs(), count);
  }

 private:
  InteractiveReadGate& gate_;
  std::mutex mutex_;
  std::vector<std::string> started_;
  std::map<std::string, std::promise<void>> finish_;
  std::vector<std::thread> threads_;
};

TEST(InteractiveReadGateTest, SixRunAndTheNewestWaitingStartsFirst) {
  InteractiveReadGate gate;
  GateJobs jobs(gate);
  for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
    jobs.request(name);
    jobs.await_started(jobs.started().size() + 1);
  }
  EXPECT_EQ(jobs.started(), (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
  jobs.request("G");
  jobs.await_waiting(1);
  jobs.request("H");
  jobs.await_waiting(2);
  jobs.request("I");
  jobs.await_waiting(3);
  EXPECT_EQ(gate.running_jobs(), 6u);

  jobs.finish("A");
  EXPECT_EQ(jobs.await_started(7).back(), "I");
  jobs.finish("B");
  EXPECT_EQ(jobs.await_started(8).back(), "H");
  jobs.finish("C");
  EXPECT_EQ(jobs.await_started(9).back(), "G");
}

TEST(InteractiveReadGateTest, NothingNewStartsDuringAnInteractiveRead) {
  InteractiveReadGate gate;
  GateJobs jobs(gate);
  jobs.request("running");
  jobs.await_started(1);
  {
    InteractiveReadGate::InteractiveReadGuard reading = gate.enter_interactive_read();
    jobs.request("first");
    jobs.await_waiting(1);
    jobs.request("second");
    jobs.await_waiting(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(jobs.started(), (std::vector<std::string>{"running"}));
    EXPECT_EQ(gate.running_jobs(), 1u);  // the job that was running goes on
  }
  // Both may start at once now (five slots are free), so their threads may record them in either
  // order; which starts first when slots are scarce is the test above.
  std::vector<std::string> after = jobs.await_started(3);
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, (std::vector<std::string>{"first", "running", "second"}));
}

class ThumbnailTest : public ::testing::Test {
 protected:
  fs::path write_png(const std::string& name, const Image& image) {
    fs::path path = dir_ / name;
    testing::write_file(path, encode_png(image));
    return path;
  }
  std::string destination(const std::string& name = "1-0000000000000001.jpg") {
    fs::create_directories(dir_ / "thumbnails");
    return (dir_ / "thumbnails" / name).string();
  }

  testing::TempDir dir_;
};

TEST_F(ThumbnailTest, StripesBecomeUniformGrey) {
  fs::path source = write_png("stripes.png", testing::striped_image(960, 640));
  std::string dest = destination();
  make_thumbnail(source, dest, 1);
  Image thumb = decode_image(testing::read_file(dest));
  ASSERT_EQ(thumb.size(), (Size{480, 320}));
  for (uint32_t y = 0; y < thumb.height; ++y) {
    for (uint32_t x = 0; x < thumb.width; ++x) {
      ASSERT_LE(colour_distance(pixel_at(thumb, x, y), {128, 128, 128}), 2) << x << "," << y;
    }
  }
}

TEST_F(ThumbnailTest, EveryOrientationTurnsTheCorners) {
  fs::path source = write_png("q.png", testing::quadrant_image(600, 400, kRed, kGreen, kBlue, kWhite));
  struct Case {
    int64_t orientation;
    Size size;
    Rgb tl, tr, bl, br;
  } cases[] = {
      {1, {480, 320}, kRed, kGreen, kBlue, kWhite}, {2, {480, 320}, kGreen, kRed, kWhite, kBlue},
      {3, {480, 320}, kWhite, kBlue, kGreen, kRed}, {4, {480, 320}, kBlue, kWhite, kRed, kGreen},
      {5, {320, 480}, kRed, kBlue, kGreen, kWhite}, {6, {320, 480}, kBlue, kRed, kWhite, kGreen},
      {7, {320, 480}, kWhite, kGreen, kBlue, kRed}, {8, {320, 480}, kGreen, kWhite, kRed, kBlue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    std::string dest = destination();
    make_thumbnail(source, dest, c.orientation);
    Image thumb = decode_image(testing::read_file(dest));
    ASSERT_EQ(thumb.size(), c.size);
    uint32_t r = thumb.width - 4, b = thumb.height - 4;
    EXPECT_LE(colour_distance(pixel_at(thumb, 3, 3), c.tl), 8);
    EXPECT_LE(colour_distance(pixel_at(thumb, r, 3), c.tr), 8);
    EXPECT_LE(colour_distance(pixel_at(thumb, 3, b), c.bl), 8);
    EXPECT_LE(colour_distance(pixel_at(thumb, r, b), c.br), 8);
  }
}

TEST_F(ThumbnailTest, SizesFollowTheFitRule) {
  struct Case {
    Size image;
    int64_t orientation;
    Size thumb;
  } cases[] = {
      {{240, 160}, 1, {480, 320}}, {{6000, 4000}, 1, {480, 320}}, {{6000, 4000}, 6, {320, 480}},
      {{6000, 4000}, 0, {480, 320}}, {{6000, 4000}, 9, {480, 320}}, {{100, 5000}, 1, {10, 480}},
      {{1, 10000}, 1, {1, 480}},
  };
  std::map<std::pair<uint32_t, uint32_t>, fs::path> sources;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.image.width) + "x" + std::to_string(c.image.height));
    fs::path& source = sources[{c.image.width, c.image.height}];
    if (source.empty()) {
      // Upper-case extension: still decoded directly.
      source = dir_ / ("IMG_" + std::to_string(sources.size()) + ".JPG");
      testing::write_file(source, encode_jpeg(testing::solid_image(c.image.width, c.image.height, kBlue), 75));
    }
    std::string dest = destination();
    make_thumbnail(source, dest, c.orientation);
    EXPECT_EQ(decode_image(testing::read_file(dest)).size(), c.thumb);
  }
}

TEST_F(ThumbnailTest, DirectBranchFailuresNeverAskExifTool) {
  FakeTags tags;
  fs::path corrupt = dir_ / "corrupt.jpg";
  testing::write_file(corrupt, "\xFF\xD8\xFF\xE0 this is not a picture");
  std::string error = error_message([&] { make_thumbnail(corrupt, destination(), 1, tags.reader()); });
  EXPECT_EQ(error.rfind("no preview: ", 0), 0u) << error;

  std::string missing = (dir_ / "missing.png").string();
  EXPECT_EQ(error_message([&] { make_thumbnail(missing, destination(), 1, tags.reader()); }),
            "the file is gone");
  EXPECT_TRUE(tags.asked.empty());
  EXPECT_EQ(folder_names(dir_ / "thumbnails"), std::vector<std::string>{});  // no temporary file
}

TEST_F(ThumbnailTest, EmbeddedBranchSkipsPreviewsThatDoNotDecode) {
  fs::path raw = dir_ / "IMG_1.CR2";
  testing::write_file(raw, "raw data");
  FakeTags tags;
  tags.answers["-PreviewImage"] = "not a picture";
  tags.answers["-ThumbnailImage"] = encode_jpeg(testing::solid_image(160, 120, kGreen), 90);
  std::string dest = destination();
  make_thumbnail(raw, dest, 1, tags.reader());
  EXPECT_EQ(tags.asked, (std::vector<std::string>{"-PreviewImage", "-JpgFromRaw", "-ThumbnailImage"}));
  Image thumb = decode_image(testing::read_file(dest));
  EXPECT_EQ(thumb.size(), (Size{480, 360}));
  EXPECT_LE(colour_distance(pixel_at(thumb, 10, 10), kGreen), 8);
}

TEST_F(ThumbnailTest, EmbeddedBranchWithoutADecodablePreview) {
  // A name that is only a leading dot and a name without extension take the embedded branch.
  for (const char* name : {".jpg", "notes"}) {
    fs::path source = dir_ / name;
    testing::write_file(source, encode_jpeg(testing::solid_image(16, 16, kRed), 75));
    FakeTags tags;
    tags.answers["-PhotoshopThumbnail"] = "garbage";
    EXPECT_EQ(error_message([&] { make_thumbnail(source, destination(), 1, tags.reader()); }),
              "no preview: no embedded preview found in " + source.string());
    EXPECT_EQ(tags.asked.size(), 6u);
  }
  auto cannot_start = [](const std::string&, const std::string&) -> std::optional<std::string> {
    throw Error("failed to run exiftool: No such file or directory");
  };
  EXPECT_EQ(error_message([&] { make_thumbnail((dir_ / "a.nef").string(), destination(), 1, cannot_start); }),
            "failed to run exiftool: No such file or directory");
  EXPECT_EQ(folder_names(dir_ / "thumbnails"), std::vector<std::string>{});
}

TEST_F(ThumbnailTest, RawFilesGiveTheirFirstDecodableEmbeddedImage) {
  testing::use_bundled_exiftool();
  // FujiFilm.raf has a "-PreviewImage"; Panasonic.rw2 has none, but a "-JpgFromRaw".
  for (const char* name : {"FujiFilm.raf", "Panasonic.rw2"}) {
    SCOPED_TRACE(name);
    fs::path raw = testing::copy_fixture(name, dir_.path());
    std::string dest = destination();
    make_thumbnail(raw, dest, 1);
    Size size = decode_image(testing::read_file(dest)).size();
    EXPECT_TRUE(size.width == 480 || size.height == 480) << size.width << "x" << size.height;
  }
  // The sample NEF's embedded images are placeholders that are not pictures: never stored.
  fs::path nef = testing::copy_fixture("Nikon.nef", dir_.path());
  EXPECT_EQ(error_message([&] { make_thumbnail(nef, destination("2-0000000000000002.jpg"), 1); }),
            "no preview: no embedded preview found in " + nef.string());
  EXPECT_FALSE(fs::exists(destination("2-0000000000000002.jpg")));
  EXPECT_EQ(error_message([&] { make_preview(nef, 1); }),
            "no decodable embedded preview found in " + nef.string());
}

// Quadrants red, green / blue, white, sampled a few pixels in from each corner.
void expect_upright_quadrants(const Image& image, int tolerance) {
  uint32_t r = image.width - 6, b = image.height - 6;
  EXPECT_LE(colour_distance(pixel_at(image, 5, 5), kRed), tolerance);
  EXPECT_LE(colour_distance(pixel_at(image, r, 5), kGreen), tolerance);
  EXPECT_LE(colour_distance(pixel_at(image, 5, b), kBlue), tolerance);
  EXPECT_LE(colour_distance(pixel_at(image, r, b), kWhite), tolerance);
}

TEST_F(ThumbnailTest, HeicCmykAndPhotoshopPicturesComeOutUprightAndInColour) {
  // Each file shows red, green / blue, white once turned by its orientation.
  const Image upright = testing::quadrant_image(960, 640, kRed, kGreen, kBlue, kWhite);
  const Image sideways = apply_orientation(upright, 8);
  testing::write_cmyk_tiff(dir_ / "cmyk.tif", upright, 16, false);
  testing::write_file(dir_ / "cmyk.jpg", testing::cmyk_jpeg(upright, true));
  testing::write_file(dir_ / "layers.psd", testing::photoshop_document(upright, 3, 8, true));
  struct Case {
    fs::path file;
    int64_t orientation;
  } cases[] = {
      {testing::heif_enc_file(dir_ / "IMG_0001.HEIC", sideways, 6), 6},
      {testing::turned_heic_file(dir_ / "IMG_0002.heic", sideways, 6), 6},
      {testing::heif_enc_file(dir_ / "IMG_0003.heif", sideways, 6), 6},
      {testing::heif_enc_file(dir_ / "IMG_0004.HIF", sideways, 6), 6},
      {dir_ / "cmyk.jpg", 1},
      {dir_ / "cmyk.tif", 1},
      {dir_ / "layers.psd", 1},
  };
  FakeTags no_embedded_image;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    std::string dest = destination();
    make_thumbnail(c.file, dest, c.orientation, no_embedded_image.reader());
    Image thumb = decode_image(testing::read_file(dest));
    ASSERT_EQ(thumb.size(), (Size{480, 320}));
    expect_upright_quadrants(thumb, 24);
    Image preview = decode_image(make_preview(c.file, c.orientation, no_embedded_image.reader()));
    ASSERT_EQ(preview.size(), (Size{1800, 1200}));
    expect_upright_quadrants(preview, 24);
  }
  // The sample document has no embedded preview: its merged image, asked of ExifTool first.
  fs::path psd = testing::copy_fixture("Photoshop.psd", dir_.path());
  std::string dest = destination("3-0000000000000003.jpg");
  make_thumbnail(psd, dest, 1);
  EXPECT_EQ(decode_image(testing::read_file(dest)).size(), (Size{480, 480}));
  EXPECT_EQ(decode_image(make_preview(psd, 1)).size(), (Size{1800, 1800}));
}

class ThumbnailCommandTest : public ThumbnailTest {
 protected:
  ThumbnailCommandTest() : state_(dir_ / "thumbnails", testing::memory_catalog()) {
    fs::create_directories(dir_ / "thumbnails");
  }
  int64_t add_photo(const fs::path& path, int64_t orientation = 1) {
    return state_.db.with([&](Db& db) {
      int64_t folder = testing::add_folder(db, path.parent_path().string() + "/f" + std::to_string(++folders_));
      int64_t id = testing::add_photo(db, folder, path.string());
      db.prepare("UPDATE photos SET orientation = ?1 WHERE id = ?2").bind(1, orientation).bind(2, id).run();
      return id;
    });
  }

  CatalogState state_;
  int folders_ = 0;
};

TEST_F(ThumbnailCommandTest, MakesTheFileOnceAndAnswersItsPath) {
  fs::path source = write_png("a.png", testing::solid_image(300, 200, kRed));
  int64_t id = add_photo(source, 6);
  std::string expected = (dir_ / "thumbnails" / thumbnail_file_name(id, source.string())).string();
  EXPECT_EQ(settle(get_thumbnail(state_, id)), expected);
  EXPECT_EQ(decode_image(testing::read_file(expected)).size(), (Size{320, 480}));
  fs::remove(source);  // a cached file is used as it is
  EXPECT_EQ(settle(get_thumbnail(state_, id)), expected);
  EXPECT_EQ(error_message([&] { settle(get_thumbnail(state_, id + 100)); }), "Photo not found");
}

TEST_F(ThumbnailCommandTest, ConcurrentRequestsLeaveNoTemporaryFile) {
  fs::path source = dir_ / "big.jpg";
  testing::write_file(source, encode_jpeg(testing::quadrant_image(2400, 1600, kRed, kGreen, kBlue, kWhite), 80));
  int64_t id = add_photo(source);
  std::vector<std::future<nlohmann::ordered_json>> answers;
  for (int i = 0; i < 10; ++i) {
    answers.push_back(std::async(std::launch::async, [&] { return settle(get_thumbnail(state_, id)); }));
  }
  for (auto& answer : answers) EXPECT_EQ(answer.get(), (dir_ / "thumbnails" / thumbnail_file_name(id, source.string())).string());
  EXPECT_EQ(folder_names(dir_ / "thumbnails"), std::vector<std::string>{thumbnail_file_name(id, source.string())});
}

TEST_F(ThumbnailCommandTest, DeletingACachedThumbnailIgnoresMissingFiles) {
  fs::path source = write_png("a.png", testing::solid_image(30, 20, kRed));
  int64_t id = add_photo(source);
  settle(get_thumbnail(state_, id));
  delete_cached_thumbnail(state_.thumbnails_dir, id, source.string());
  delete_cached_thumbnail(state_.thumbnails_dir, id, source.string());
  EXPECT_EQ(folder_names(dir_ / "thumbnails"), std::vector<std::string>{});
}

TEST_F(ThumbnailCommandTest, PreviewsFitIn1800AndTurnUpright) {
  fs::path jpeg = dir_ / "a.jpg";
  testing::write_file(jpeg, encode_jpeg(testing::solid_image(6000, 4000, kBlue), 75));
  fs::path png = write_png("b.png", testing::solid_image(1000, 800, kRed));
  EXPECT_EQ(decode_image(make_preview(jpeg, 1)).size(), (Size{1800, 1200}));
  EXPECT_EQ(decode_image(make_preview(jpeg, 6)).size(), (Size{1200, 1800}));
  EXPECT_EQ(decode_image(make_preview(png, 1)).size(), (Size{1800, 1440}));

  int64_t id = add_photo(png);
  JsonText answer = settle(get_preview(state_, id));
  auto bytes = nlohmann::json::parse(answer.text).get<std::vector<int>>();
  ASSERT_GT(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
  EXPECT_EQ(json_byte_array(std::string("\x00\x7F\xFF", 3)), "[0,127,255]");
  EXPECT_EQ(error_message([&] { settle(get_preview(state_, id + 100)); }), "Photo not found");
  EXPECT_EQ(InteractiveReadGate::global().waiting_jobs(), 0u);
}

TEST_F(ThumbnailCommandTest, PreviewFailures) {
  fs::path corrupt = dir_ / "corrupt.png";
  testing::write_file(corrupt, "\x89PNG\r\n\x1A\n nothing");
  FakeTags tags;
  std::string error = error_message([&] { make_preview(corrupt, 1, tags.reader()); });
  EXPECT_EQ(error.rfind("no preview", 0), std::string::npos) << error;
  EXPECT_TRUE(tags.asked.empty());

  fs::path raw = dir_ / "a.raf";
  tags.answers["-PreviewImage"] = "broken";
  tags.answers["-JpgFromRaw"] = encode_jpeg(testing::solid_image(600, 400, kGreen), 80);
  EXPECT_EQ(decode_image(make_preview(raw, 1, tags.reader())).size(), (Size{1800, 1200}));
  FakeTags none;
  EXPECT_EQ(error_message([&] { make_preview(raw, 1, none.reader()); }),
            "no decodable embedded preview found in " + raw.string());
}

// Thumbnail requests as the page makes them, through the dispatcher and a runtime of two
// workers, while stand-in jobs hold the gate's slots.
class ThumbnailQueueTest : public testing::BridgeTest {
 protected:
  int64_t add_photo(const std::string& name, uint32_t width = 1200) {
    fs::path path = home_.path() / (name + ".jpg");
    testing::write_file(path, encode_jpeg(testing::solid_image(width, width * 2 / 3, kBlue), 80));
    return catalog().db.with([&](Db& db) {
      int64_t folder = testing::add_folder(db, home_.path().string() + "/" + name);
      return testing::add_photo(db, folder, path.string());
    });
  }
  // Asks for a thumbnail; the answer is recorded under `name` when it arrives.
  void request(const std::string& name, int64_t photo_id) {
    bridge_.handle(PageCall{"main", "get_thumbnail", R"({"photoId":)" + std::to_string(photo_id) + "}",
                            [this, name](std::string envelope) {
                              std::lock_guard<std::mutex> lock(mutex_);
                              answered_.push_back(name);
                              envelopes_.push_back(std::move(envelope));
                            }});
  }
  // Waits until `count` answers have arrived or a deadline has passed (a loaded machine may be
  // slow to make the thumbnails), and answers those that have.
  std::vector<std::string> await_answers(size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (answers().size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return answers();
  }
  std::vector<std::string> answers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answered_;
  }
  void await_waiting(size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (InteractiveReadGate::global().waiting_jobs() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(InteractiveReadGate::global().waiting_jobs(), count);
  }

  // When each answered thumbnail's file was written, by request name; every answer must be one.
  std::map<std::string, fs::file_time_type> written_times() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::map<std::string, fs::file_time_type> written;
    for (size_t i = 0; i < envelopes_.size(); ++i) {
      const nlohmann::json answer = nlohmann::json::parse(envelopes_[i]);
      EXPECT_TRUE(answer.contains("ok")) << envelopes_[i];
      if (answer.contains("ok")) written[answered_[i]] = fs::last_write_time(answer["ok"].get<std::string>());
    }
    return written;
  }

  std::mutex mutex_;
  std::vector<std::string> answered_;
  std::vector<std::string> envelopes_;
};

TEST_F(ThumbnailQueueTest, WaitingRequestsHoldNoWorkerAndTheNewestStartsFirst) {
  std::map<std::string, int64_t> photos;
  for (const char* name : {"G", "H", "I", "cached"}) photos[name] = add_photo(name);
  value_of("get_thumbnail", R"({"photoId":)" + std::to_string(photos["cached"]) + "}");

  GateJobs running(InteractiveReadGate::global());
  for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
    running.request(name);
    running.await_started(running.started().size() + 1);
  }
  request("G", photos["G"]);
  await_waiting(1);
  request("H", photos["H"]);
  await_waiting(2);
  request("I", photos["I"]);
  await_waiting(3);  // more waiting requests than the runtime has workers
  // A cached thumbnail is answered meanwhile: no worker is held by the waiting requests.
  EXPECT_NE(value_of("get_thumbnail", R"({"photoId":)" + std::to_string(photos["cached"]) + "}"), nullptr);
  EXPECT_EQ(answers(), std::vector<std::string>{});

  running.finish("A");
  ASSERT_EQ(await_answers(3).size(), 3u);
  // One slot is free, so the three are made one after another, newest first; their answers may
  // still arrive in any order on a loaded machine, so the order is read from the thumbnails'
  // files, each written before its slot is given up.
  std::map<std::string, fs::file_time_type> written = written_times();
  EXPECT_LE(written["I"], written["H"]);
  EXPECT_LE(written["H"], written["G"]);
  EXPECT_EQ(running.started().size(), 6u);
}

TEST_F(ThumbnailQueueTest, AfterAPreviewTheLatestRequestIsAmongTheFirstSix) {
  std::vector<int64_t> photos;
  for (int i = 0; i < 49; ++i) photos.push_back(add_photo("p" + std::to_string(i), 120));
  // Five thumbnails are being made (stand-ins that hold their slots until told to finish): of the
  // six that may run at once, one slot is left, so the first request that starts is the only one
  // that can answer until it is done, however busy the machine is.
  GateJobs running(InteractiveReadGate::global());
  for (const char* name : {"A", "B", "C", "D", "E"}) {
    running.request(name);
    running.await_started(running.started().size() + 1);
  }
  ASSERT_EQ(running.started().size(), 5u);
  {
    // While the user waits for a preview, the grid asks for 48 thumbnails and then one more.
    InteractiveReadGate::InteractiveReadGuard reading = enter_interactive_read();
    for (int i = 0; i < 48; ++i) request(std::to_string(i), photos[i]);
    await_waiting(48);
    request("latest", photos[48]);
    await_waiting(49);
  }
  // The preview is done: the latest request takes the free slot before the 48 older ones (it used
  // to start 48th).
  // Until the five are done, the thumbnails are made one at a time; once one has answered, the
  // first one made is written. Answers may arrive in any order on a loaded machine, so the order
  // is read from the thumbnails' files, each written before its slot is given up.
  ASSERT_FALSE(await_answers(1).empty());
  for (const char* name : {"A", "B", "C", "D", "E"}) running.finish(name);
  ASSERT_EQ(await_answers(49).size(), 49u);
  const std::map<std::string, fs::file_time_type> written = written_times();
  for (const auto& [name, time] : written) EXPECT_LE(written.at("latest"), time) << name;
}

}  // namespace
}  // namespace phorvex
