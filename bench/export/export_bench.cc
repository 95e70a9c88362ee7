// Exporting copies: export_photos over N photos (200 by default) with each strip choice, timed and
// with its ExifTool processes counted, beside one ExifTool run that writes stripped copies of the
// same files with the same strip arguments in the same session. A first export of 8 photos starts
// the pooled ExifTool processes and is timed on its own.
//
//   ./build/bench_export [photos]
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/process_runner.h"
#include "app/src/catalog/catalog_schema.h"
#include "app/src/catalog/catalog_state.h"
#include "app/src/editing/edit_records.h"
#include "app/src/editing/export_photos.h"
#include "app/src/editing/strip_check.h"
#include "bench/bench_support.h"

namespace fs = std::filesystem;
using namespace phorvex;
using bench::seconds_since;

namespace {

const fs::path kResourceExifTool = fs::path(PHORVEX_BINARY_DIR) / "resources" / "exiftool";

struct Figures {
  double seconds = 0;
  size_t processes = 0;
};

struct Choice {
  const char* name;
  StripOptionsInput strip;
};

class Bench {
 public:
  explicit Bench(int photos) : photos_(photos) {
    char tmpl[] = "/tmp/phorvex-bench-export-XXXXXX";
    root_ = mkdtemp(tmpl);
    // The copies are worked on in the app data folder: a private one for the run.
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    tool_ = std::make_unique<bench::CountingExifTool>(root_, kResourceExifTool);
    exiftool_ = tool_->script();
    originals_ = root_ / "originals";
    fs::create_directories(originals_);
    for (int i = 0; i < photos_; ++i) {
      fs::copy_file(fs::path(PHORVEX_FIXTURES_DIR) / "GPS.jpg", originals_ / photo_name(i));
      fs::permissions(originals_ / photo_name(i), fs::perms::owner_write, fs::perm_options::add);
    }
  }
  ~Bench() { fs::remove_all(root_); }

  // Exports the first `count` photos (all by default).
  Figures export_all(const Choice& choice, int count = 0) {
    if (count <= 0 || count > photos_) count = photos_;
    Db db = Db::open_memory();
    db.execute_batch("PRAGMA foreign_keys=1");
    run_schema(db);
    run_column_migrations(db);
    db.execute_batch("INSERT INTO folders (id, path, name) VALUES (1, '/bench', 'bench')");
    CatalogState state("/nonexistent", std::move(db));
    std::vector<int64_t> ids;
    state.db.with([&](Db& db) {
      for (int i = 0; i < count; ++i) {
        const fs::path p = originals_ / photo_name(i);
        db.prepare("INSERT INTO photos (folder_id, path, filename, extension, imported_at) "
                   "VALUES (1, ?1, ?2, 'jpg', 0)")
            .bind(1, p.string())
            .bind(2, p.filename().string())
            .run();
        ids.push_back(db.last_insert_rowid());
      }
    });
    const fs::path dest = fresh_folder(std::string("ours-") + choice.name + "-" + std::to_string(count));
    tool_->reset_count();
    const auto start = std::chrono::steady_clock::now();
    const nlohmann::ordered_json outcomes = export_photos(state, ids, dest.string(), choice.strip);
    Figures f{seconds_since(start), tool_->count()};
    size_t ok = 0;
    for (const auto& outcome : outcomes) ok += outcome["ok"].get<bool>() ? 1 : 0;
    if (ok != ids.size()) std::fprintf(stderr, "export failed: %s\n", outcomes.dump().c_str());
    return f;
  }

  // One ExifTool run writing stripped copies of the same files into a fresh folder.
  Figures reference(const Choice& choice) {
    const fs::path dest = fresh_folder(std::string("reference-") + choice.name);
    std::vector<std::string> args = {exiftool_.string(), "-m", "-o", dest.string() + "/"};
    // The strip's own arguments, less the one that would make ExifTool write over the originals
    // instead of beside them.
    for (const std::string& a : strip_arguments(choice.strip)) {
      if (a != "-overwrite_original") args.push_back(a);
    }
    for (int i = 0; i < photos_; ++i) args.push_back((originals_ / photo_name(i)).string());
    const auto start = std::chrono::steady_clock::now();
    ProcessOutput out = run_process("/usr/bin/perl", args);
    Figures f{seconds_since(start), 1};
    if (!out.success()) std::fprintf(stderr, "reference failed: %s\n", out.stderr_bytes.c_str());
    return f;
  }

 private:
  static std::string photo_name(int i) { return "IMG_" + std::to_string(1000 + i) + ".jpg"; }

  fs::path fresh_folder(const std::string& name) {
    const fs::path dir = root_ / name;
    fs::create_directories(dir);
    return dir;
  }

  int photos_;
  fs::path root_;
  fs::path originals_;
  std::unique_ptr<bench::CountingExifTool> tool_;
  fs::path exiftool_;
};

void report(const char* choice, const Figures& ours, const Figures& ref, int photos) {
  std::printf("%-10s export_photos: %7.1f ms/photo, %5.2f processes/photo | one exiftool run: "
              "%6.2f ms/photo | time ratio %.2fx\n",
              choice, ours.seconds * 1000 / photos, double(ours.processes) / photos,
              ref.seconds * 1000 / photos, ours.seconds / ref.seconds);
}

}  // namespace

int main(int argc, char** argv) {
  int photos = argc > 1 ? std::atoi(argv[1]) : 200;
  if (photos < 1) photos = 200;
  Bench bench(photos);
  const Choice choices[] = {
      {"gps", StripOptionsInput{true, false, false, false, false}},
      {"serials", StripOptionsInput{false, true, false, false, false}},
      {"makernotes", StripOptionsInput{false, false, true, false, false}},
      {"keywords", StripOptionsInput{false, false, false, true, false}},
      {"everything", StripOptionsInput{false, false, false, false, true}},
  };
  // The first export starts the pooled ExifTool processes: timed on its own, so that the choices
  // compare the work on the copies.
  {
    const Figures cold = bench.export_all(choices[0], 8);
    std::printf("start-up   export_photos of 8 photos with the pool cold: %.0f ms, %zu processes started\n",
                cold.seconds * 1000, cold.processes);
  }
  for (const Choice& choice : choices) {
    const Figures ours = bench.export_all(choice);
    const Figures ref = bench.reference(choice);
    report(choice.name, ours, ref, photos);
  }
  return 0;
}
