// Saving pending edits: save_all_dirty over N dirty photos (200 by default) in each write mode,
// timed and with its ExifTool processes counted, beside one ExifTool run that writes the same tags
// to the same files in the same session.
//
//   ./build/bench_save [photos]
#include <stdlib.h>
#include <unistd.h>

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
    {"shutterSpeed", "1/250"}, {"iso", "400"},             {"artist", "Bench"},
    {"gpsLat", "-33.86882"},   {"gpsLon", "151.20929"},    {"title", "Harbour"},
    {"rating", "4"},
};
const std::vector<std::string> kKeywords = {"Beach", "Sunset"};

std::vector<std::string> reference_tags(WriteMode mode) {
  std::vector<std::string> args = {"-LensModel=EF 50mm f/1.8", "-FocalLength=50", "-FNumber=2.8",
                                   "-ExposureTime=0.004",      "-ISO=400",        "-Artist=Bench",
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

class Bench {
 public:
  Bench(int photos) : photos_(photos) {
    char tmpl[] = "/tmp/phorvex-bench-save-XXXXXX";
    root_ = mkdtemp(tmpl);
    tool_ = std::make_unique<bench::CountingExifTool>(root_, kResourceExifTool);
    exiftool_ = tool_->script();
  }
  ~Bench() { fs::remove_all(root_); }

  Figures save_all(WriteMode mode) {
    fs::path dir = fresh_photos(mode == WriteMode::kDirect ? "direct" : "sidecar");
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
        apply_field_edits_together(db, id, kEdits);
        set_photo_keywords_inner(db, id, kKeywords);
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
  Figures reference(WriteMode mode) {
    fs::path dir = fresh_photos(mode == WriteMode::kDirect ? "direct-reference"
                                                           : "sidecar-reference");
    std::vector<std::string> args = {exiftool_.string()};
    if (mode == WriteMode::kSidecar) {
      args.push_back("-o");
      args.push_back("%d%f.xmp");
    }
    for (const auto& a : reference_tags(mode)) args.push_back(a);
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
      fs::copy_file(fs::path(PHORVEX_FIXTURES_DIR) / "Canon.jpg", dir / photo_name(i));
      fs::permissions(dir / photo_name(i), fs::perms::owner_write, fs::perm_options::add);
    }
    return dir;
  }

  int photos_;
  fs::path root_;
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
  Bench bench(photos);
  for (WriteMode mode : {WriteMode::kDirect, WriteMode::kSidecar}) {
    Figures ours = bench.save_all(mode);
    Figures ref = bench.reference(mode);
    report(mode == WriteMode::kDirect ? "direct" : "sidecar", ours, ref, photos);
  }
  return 0;
}
