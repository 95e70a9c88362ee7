// Saving pending edits: save_all_dirty over N dirty photos (200 by default) in each write mode,
// timed and with its ExifTool processes counted, beside one ExifTool run that writes the same tags
// to the same files in the same session. Then 40 camera-sized JPEGs (6000 x 4000, the sample's
// metadata) with one field edited, in direct mode, beside one ExifTool run writing that tag.
//
//   ./build/bench_save [photos] [large photos]
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/platform/process_runner.h"
#include "app/src/catalog/catalog_schema.h"
#include "app/src/catalog/catalog_state.h"
#include "app/src/catalog/write_mode.h"
#include "app/src/editing/disk_stamps.h"
#include "app/src/editing/field_edit.h"
#include "app/src/editing/save_photos.h"
#include "app/src/images/jpeg_codec.h"
#include "app/src/keywords/keywords.h"
#include "app/src/state/app_state.h"
#include "bench/bench_support.h"

namespace fs = std::filesystem;
using namespace phorvex;
using bench::seconds_since;

namespace {

const fs::path kResourceExifTool = fs::path(PHORVEX_BINARY_DIR) / "resources" / "exiftool";

// The values every photo gets, as typed and as ExifTool arguments.
const std::vector<FieldValue> kEdits = {
    {"lens", "EF 50mm f/1.8"}, {"focalLength", "50"},      {"aperture", "f/2.8"},
    {"shutterSpeed", "1/250"}, {"caption", "Bench"},       {"artist", "Bench"},
    {"gpsLat", "-33.86882"},   {"gpsLon", "151.20929"},    {"title", "Harbour"},
    {"rating", "4"},
};
const std::vector<std::string> kKeywords = {"Beach", "Sunset"};

std::vector<std::string> reference_tags(WriteMode mode) {
  std::vector<std::string> args = {"-LensModel=EF 50mm f/1.8", "-FocalLength=50", "-FNumber=2.8",
                                   "-ExposureTime=0.004",      "-Description=Bench", "-Artist=Bench",
                                   "-GPSLatitude=-33.86882",   "-GPSLongitude=151.20929",
                                   "-Title=Harbour",           "-Rating=4"};
  if (mode == WriteMode::kDirect) {
    args.push_back("-GPSLatitudeRef=-33.86882");
    args.push_back("-GPSLongitudeRef=151.20929");
  }
  for (const auto& k : kKeywords) args.push_back("-XMP-dc:Subject=" + k);
  return args;
}

struct Figures {
  double seconds = 0;
  size_t processes = 0;
};

// A photo-like 6000 x 4000 picture holding the sample's metadata, as a camera writes one.
fs::path large_sample(const fs::path& dir, const fs::path& exiftool) {
  Image image(6000, 4000);
  uint32_t noise = 2166136261u;
  for (uint32_t y = 0; y < image.height; ++y) {
    uint8_t* p = image.row(y);
    for (uint32_t x = 0; x < image.width; ++x, p += 3) {
      noise = noise * 1664525u + 1013904223u;
      const int grain = static_cast<int>(noise >> 28) - 8;
      p[0] = static_cast<uint8_t>(std::clamp(int((x / 24) % 256) + grain, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(int((y / 16 + x / 48) % 256) + grain, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(int((y / 32) % 256) + grain, 0, 255));
    }
  }
  const fs::path path = dir / "large.jpg";
  std::ofstream(path, std::ios::binary) << encode_jpeg(image, 92);
  const fs::path sample = fs::path(PHORVEX_FIXTURES_DIR) / "Canon.jpg";
  ProcessOutput out = run_process("/usr/bin/perl", {exiftool.string(), "-q", "-overwrite_original", "-tagsFromFile",
                                                    sample.string(), "-all:all", path.string()});
  if (!out.success()) std::fprintf(stderr, "large sample failed: %s\n", out.stderr_bytes.c_str());
  return path;
}

class Bench {
 public:
  Bench(int photos, std::vector<FieldValue> edits, std::vector<std::string> keywords, fs::path sample = {})
      : photos_(photos), edits_(std::move(edits)), keywords_(std::move(keywords)) {
    char tmpl[] = "/tmp/phorvex-bench-save-XXXXXX";
    root_ = mkdtemp(tmpl);
    tool_ = std::make_unique<bench::CountingExifTool>(root_, kResourceExifTool);
    exiftool_ = tool_->script();
    sample_ = sample.empty() ? large_sample(root_, exiftool_) : sample;
  }
  ~Bench() { fs::remove_all(root_); }

  Figures save_all(WriteMode mode, const std::string& round = "") {
    fs::path dir = fresh_photos((mode == WriteMode::kDirect ? "direct" : "sidecar") + round);
    Db db = Db::open_memory();
    db.execute_batch("PRAGMA foreign_keys=1");
    run_schema(db);
    run_column_migrations(db);
    db.execute_batch("INSERT INTO folders (id, path, name) VALUES (1, '/bench', 'bench')");
    CatalogState state("/nonexistent", std::move(db));
    set_write_mode(state, mode == WriteMode::kDirect ? "direct" : "sidecar");
    state.db.with([&](Db& db) {
      for (int i = 0; i < photos_; ++i) {
        fs::path p = dir / photo_name(i);
        db.prepare("INSERT INTO photos (folder_id, path, filename, extension, imported_at) "
                   "VALUES (1, ?1, ?2, 'jpg', 0)")
            .bind(1, p.string())
            .bind(2, p.filename().string())
            .run();
        int64_t id = db.last_insert_rowid();
        // Stamped as an import stamps them, so each save compares the files with the read.
        write_photo_stamps(db, id, photo_stamps_on_disk(p.string()));
        apply_field_edits_together(db, id, edits_);
        if (!keywords_.empty()) set_photo_keywords_inner(db, id, keywords_);
      }
    });
    tool_->reset_count();
    auto start = std::chrono::steady_clock::now();
    nlohmann::ordered_json result = save_all_dirty(state);
    Figures f{seconds_since(start), tool_->count()};
    if (result["updated"] != photos_) std::fprintf(stderr, "save failed: %s\n", result.dump().c_str());
    return f;
  }

  // One ExifTool run writing the same tags to fresh copies of the same files (sidecars made from
  // the photos in sidecar mode), so that it has as much to write as the save had.
  Figures reference(WriteMode mode, const std::vector<std::string>& tags) {
    fs::path dir = fresh_photos(mode == WriteMode::kDirect ? "direct-reference"
                                                           : "sidecar-reference");
    std::vector<std::string> args = {exiftool_.string()};
    if (mode == WriteMode::kSidecar) {
      args.push_back("-o");
      args.push_back("%d%f.xmp");
    }
    for (const auto& a : tags) args.push_back(a);
    for (int i = 0; i < photos_; ++i) args.push_back((dir / photo_name(i)).string());
    auto start = std::chrono::steady_clock::now();
    ProcessOutput out = run_process("/usr/bin/perl", args);
    Figures f{seconds_since(start), 1};
    if (!out.success()) std::fprintf(stderr, "reference failed: %s\n", out.stderr_bytes.c_str());
    return f;
  }

  int photos() const { return photos_; }

 private:
  static std::string photo_stem(int i) { return "IMG_" + std::to_string(1000 + i); }
  static std::string photo_name(int i) { return photo_stem(i) + ".jpg"; }

  fs::path fresh_photos(const std::string& name) {
    fs::path dir = root_ / name;
    fs::create_directories(dir);
    for (int i = 0; i < photos_; ++i) {
      fs::copy_file(sample_, dir / photo_name(i));
      fs::permissions(dir / photo_name(i), fs::perms::owner_write, fs::perm_options::add);
    }
    return dir;
  }

  int photos_;
  std::vector<FieldValue> edits_;
  std::vector<std::string> keywords_;
  fs::path root_;
  fs::path sample_;
  std::unique_ptr<bench::CountingExifTool> tool_;
  fs::path exiftool_;
};

void report(const char* mode, const Figures& ours, const Figures& ref, int photos) {
  std::printf("%-8s save_all_dirty: %8.1f ms/photo, %5.2f processes/photo | one exiftool run: "
              "%6.2f ms/photo, %5.3f processes/photo | time ratio %.1fx\n",
              mode, ours.seconds * 1000 / photos, double(ours.processes) / photos,
              ref.seconds * 1000 / photos, double(ref.processes) / photos,
              ours.seconds / ref.seconds);
}

}  // namespace

int main(int argc, char** argv) {
  int photos = argc > 1 ? std::atoi(argv[1]) : 200;
  if (photos < 1) photos = 200;
  int large = argc > 2 ? std::atoi(argv[2]) : 40;
  if (large < 1) large = 40;
  {
    Bench bench(photos, kEdits, kKeywords, fs::path(PHORVEX_FIXTURES_DIR) / "Canon.jpg");
    bench.save_all(WriteMode::kDirect, "-cold");  // starts the pool's processes for this bench's ExifTool
    for (WriteMode mode : {WriteMode::kDirect, WriteMode::kSidecar}) {
      Figures ours = bench.save_all(mode);
      Figures ref = bench.reference(mode, reference_tags(mode));
      report(mode == WriteMode::kDirect ? "direct" : "sidecar", ours, ref, photos);
    }
  }
  // This bench's ExifTool is a script of its own, which the pool starts its processes for: a first
  // save starts them and is timed on its own, as the application's running pool has them.
  Bench bench(large, {{"title", "Harbour"}}, {});
  Figures cold = bench.save_all(WriteMode::kDirect, "-cold");
  std::printf("start-up: the first save with the pool cold: %.1f ms/photo, %.2f processes/photo\n",
              cold.seconds * 1000 / large, double(cold.processes) / large);
  Figures ours = bench.save_all(WriteMode::kDirect);
  Figures ref = bench.reference(WriteMode::kDirect, {"-Title=Harbour"});
  report("6000x4000 one field, direct", ours, ref, large);
  return 0;
}
