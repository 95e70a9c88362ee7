// Renaming: rename_photos over N photos (10,000 by default; half of them with a sidecar) in each
// write mode with the real ExifTool, timed in total and per photo, with the ExifTool processes it
// starts counted and the last tenth compared with the first (at most 1,000 photos each), beside
// one ExifTool run that records the names in fresh copies of the same files.
//
//   ./build/bench_rename [photos]
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/platform/process_runner.h"
#include "app/src/catalog/catalog_schema.h"
#include "app/src/catalog/catalog_state.h"
#include "app/src/editing/rename_photos.h"
#include "app/src/catalog/write_mode.h"
#include "bench/bench_support.h"

namespace fs = std::filesystem;
using namespace phorvex;
using bench::seconds_since;

namespace {

const fs::path kResourceExifTool = fs::path(PHORVEX_BINARY_DIR) / "resources" / "exiftool";

struct Figures {
  double seconds = 0;
  double first_slice = 0;  // seconds for the first tenth (at most 1,000 photos)
  double last_slice = 0;   // and for the last
  size_t processes = 0;
  size_t failed = 0;
};

class Bench {
 public:
  explicit Bench(int photos) : photos_(photos) {
    char tmpl[] = "/tmp/phorvex-bench-rename-XXXXXX";
    root_ = mkdtemp(tmpl);
    tool_ = std::make_unique<bench::CountingExifTool>(root_, kResourceExifTool);
    exiftool_ = tool_->script();
  }
  ~Bench() { fs::remove_all(root_); }

  int slice() const { return std::max(1, std::min(1000, photos_ / 10)); }

  Figures rename(WriteMode mode) {
    const std::string name = mode == WriteMode::kDirect ? "direct" : "sidecar";
    fs::path dir = fresh_photos(name, true);
    Db db = Db::open_memory();
    run_schema(db);
    run_column_migrations(db);
    db.execute_batch("INSERT INTO folders (id, path, name) VALUES (1, '/bench', 'bench')");
    CatalogState state("/nonexistent", std::move(db));
    set_write_mode(state, name);
    std::vector<RenameRequest> requests;
    state.db.with([&](Db& db) {
      for (int i = 0; i < photos_; ++i) {
        fs::path p = dir / photo_name(i);
        db.prepare("INSERT INTO photos (folder_id, path, filename, extension, imported_at) VALUES (1, ?1, ?2, 'jpg', 0)")
            .bind(1, p.string())
            .bind(2, p.filename().string())
            .run();
        requests.push_back({db.last_insert_rowid(), "Trip_" + std::to_string(100000 + i) + ".jpg"});
      }
    });
    tool_->reset_count();
    // One command for the whole batch, as the page sends it; the first and last slices are also
    // timed as batches of their own over the same kind of photos beforehand.
    Figures f;
    const int n = slice();
    std::vector<RenameRequest> first(requests.begin(), requests.begin() + n);
    std::vector<RenameRequest> last(requests.end() - n, requests.end());
    std::vector<RenameRequest> middle(requests.begin() + n, requests.end() - n);
    auto start = std::chrono::steady_clock::now();
    auto count_failed = [&](const nlohmann::ordered_json& outcomes) {
      for (const auto& o : outcomes) f.failed += o["ok"] == true ? 0 : 1;
    };
    count_failed(rename_photos(state, first));
    f.first_slice = seconds_since(start);
    if (!middle.empty()) count_failed(rename_photos(state, middle));
    auto last_start = std::chrono::steady_clock::now();
    count_failed(rename_photos(state, last));
    f.last_slice = seconds_since(last_start);
    f.seconds = seconds_since(start);
    f.processes = tool_->count();
    return f;
  }

  // One ExifTool run recording every photo's file name in fresh copies (direct: in the photos;
  // sidecar: in sidecars made from them).
  Figures reference(WriteMode mode) {
    fs::path dir = fresh_photos(mode == WriteMode::kDirect ? "direct-reference" : "sidecar-reference", false);
    std::vector<std::string> args = {exiftool_.string()};
    if (mode == WriteMode::kSidecar) {
      args.push_back("-o");
      args.push_back("%d%f.xmp");
    }
    args.push_back("-XMP-xmpMM:PreservedFileName<FileName");
    for (int i = 0; i < photos_; ++i) args.push_back((dir / photo_name(i)).string());
    auto start = std::chrono::steady_clock::now();
    ProcessOutput out = run_process("/usr/bin/perl", args);
    Figures f;
    f.seconds = seconds_since(start);
    f.processes = 1;
    if (!out.success()) std::fprintf(stderr, "reference failed: %s\n", out.stderr_bytes.c_str());
    return f;
  }

 private:
  static std::string photo_name(int i) { return "IMG_" + std::to_string(100000 + i) + ".jpg"; }

  // Copies of a sample JPEG; with `sidecars`, every second one gets a sidecar made by ExifTool.
  fs::path fresh_photos(const std::string& name, bool sidecars) {
    fs::path dir = root_ / name;
    fs::create_directories(dir);
    for (int i = 0; i < photos_; ++i) {
      fs::copy_file(fs::path(PHORVEX_FIXTURES_DIR) / "Canon.jpg", dir / photo_name(i));
      fs::permissions(dir / photo_name(i), fs::perms::owner_write, fs::perm_options::add);
    }
    if (sidecars) {
      std::vector<std::string> args = {exiftool_.string(), "-o", "%d%f.xmp"};
      for (int i = 0; i < photos_; i += 2) args.push_back((dir / photo_name(i)).string());
      run_process("/usr/bin/perl", args);
    }
    return dir;
  }

  int photos_;
  fs::path root_;
  std::unique_ptr<bench::CountingExifTool> tool_;
  fs::path exiftool_;
};

}  // namespace

int main(int argc, char** argv) {
  int photos = argc > 1 ? std::atoi(argv[1]) : 10000;
  if (photos < 2) photos = 10000;
  Bench bench(photos);
  std::printf("%d photos, half with sidecars; slices of %d\n", photos, bench.slice());
  for (WriteMode mode : {WriteMode::kDirect, WriteMode::kSidecar}) {
    Figures ours = bench.rename(mode);
    Figures ref = bench.reference(mode);
    std::printf("%-8s rename_photos %8.1f s, %7.1f ms/photo, %5.2f processes/photo, %zu failed, "
                "last/first slice %.2f | one exiftool run %6.2f s, %6.2f ms/photo | time ratio %.1fx\n",
                mode == WriteMode::kDirect ? "direct" : "sidecar", ours.seconds, ours.seconds * 1000 / photos,
                double(ours.processes) / photos, ours.failed, ours.last_slice / ours.first_slice, ref.seconds,
                ref.seconds * 1000 / photos, ours.seconds / ref.seconds);
  }
  return 0;
}
