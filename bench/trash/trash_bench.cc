// Moving photos to the Trash and back: trash_photos over N photos of one folder (2,000 by
// default, every second one with an .xmp sidecar) in a catalog file, then restore_trashed of the
// batch; beside them, in the same run, `gio trash` on the same files and the sqlite3 shell running
// the same single-row DELETEs on a copy of the same catalog.
//
//   ./build/bench_trash [photos]
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/platform/process_runner.h"
#include "app/src/catalog/catalog_schema.h"
#include "app/src/catalog/catalog_state.h"
#include "app/src/trash/restore_trashed.h"
#include "app/src/trash/trash_photos.h"

namespace fs = std::filesystem;
using namespace phorvex;

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Lays out one photo folder, a private Trash and two equal catalogs, then times the two sides on
// them. ours() has to run before reference(), because it puts the photos back after trashing them,
// while gio leaves them in the Trash. The destructor removes everything under root_, that Trash
// included.
class Bench {
 public:
  explicit Bench(int photos) : photos_(photos) {
    char tmpl[] = "/tmp/phorvex-bench-trash-XXXXXX";
    root_ = mkdtemp(tmpl);
    // The Trash of a private HOME on the same file system as the photos.
    setenv("HOME", (root_ / "home").c_str(), 1);
    // By the XDG rules this variable wins over the default below HOME, so an inherited value would
    // send the files to a Trash outside root_.
    unsetenv("XDG_DATA_HOME");
    fs::create_directories(root_ / "home");
    folder_ = root_ / "Shoot";
    fs::create_directories(folder_);
    for (int i = 0; i < photos_; ++i) {
      std::ofstream(folder_ / name(i, ".jpg")) << "photo " << i;
      // Even indexes get a sidecar, so 5 photos have 3 of them (0, 2 and 4), which matches the
      // (photos + 1) / 2 that main prints.
      if (i % 2 == 0) std::ofstream(folder_ / name(i, ".xmp")) << "sidecar " << i;
    }
    make_catalog(root_ / "catalog.sqlite");
    // The copy is taken while all rows are present: ours() deletes from the first catalog, and the
    // sqlite3 shell needs the same rows to delete in its own.
    fs::copy_file(root_ / "catalog.sqlite", root_ / "reference.sqlite");
  }
  ~Bench() { fs::remove_all(root_); }

  // trash_photos of every photo, then restore_trashed of its batch.
  std::pair<double, double> ours() {
    CatalogState state(root_ / "thumbnails", open_catalog((root_ / "catalog.sqlite").string()));
    std::vector<int64_t> ids;
    for (int i = 1; i <= photos_; ++i) ids.push_back(i);
    // The clock starts once the catalog is open and the ids are listed, so neither counts towards
    // the result.
    auto start = std::chrono::steady_clock::now();
    nlohmann::ordered_json trashed = trash_photos(state, ids);
    const double trash_seconds = seconds_since(start);
    // A shortfall is only reported; the restore still runs with the batch's undoToken, and both
    // times are returned.
    if (trashed["trashedIds"].size() != ids.size()) {
      std::fprintf(stderr, "trash failed: %s\n", trashed["failures"].dump().c_str());
    }
    start = std::chrono::steady_clock::now();
    nlohmann::ordered_json restored = restore_trashed(state, trashed["undoToken"].get<uint64_t>());
    const double restore_seconds = seconds_since(start);
    if (restored["restoredIds"].size() != ids.size()) {
      std::fprintf(stderr, "restore failed: %s\n", restored.dump().c_str());
    }
    return {trash_seconds, restore_seconds};
  }

  // `gio trash` on the same files, then sqlite3 running the same DELETEs.
  std::pair<double, double> reference() {
    std::vector<std::string> args = {"trash"};
    for (int i = 0; i < photos_; ++i) {
      args.push_back((folder_ / name(i, ".jpg")).string());
      // Sidecars are named one by one, because gio trash moves just the paths it is given. 2,000
      // photos make 3,000 paths, all on the command line of a single process.
      if (i % 2 == 0) args.push_back((folder_ / name(i, ".xmp")).string());
    }
    auto start = std::chrono::steady_clock::now();
    ProcessOutput gio = run_process("/usr/bin/gio", args);
    const double gio_seconds = seconds_since(start);
    if (!gio.success()) std::fprintf(stderr, "gio trash failed: %s\n", gio.stderr_bytes.c_str());

    fs::path script = root_ / "deletes.sql";
    {
      // The inner block closes this stream, so the whole script is written out before sqlite3
      // reads it.
      std::ofstream out(script);
      // SQLite sets foreign key enforcement per connection, so the script asks for it itself and
      // the deletes carry that work too.
      out << "PRAGMA foreign_keys=1;\n";
      // No BEGIN surrounds the statements, so each DELETE commits by itself.
      for (int i = 1; i <= photos_; ++i) out << "DELETE FROM photos WHERE id = " << i << ";\n";
    }
    start = std::chrono::steady_clock::now();
    // The shell is there for the input redirection, and its start is part of the measured time.
    ProcessOutput sql = run_process(
        "/bin/sh", {"-c", "sqlite3 '" + (root_ / "reference.sqlite").string() + "' < '" +
                              script.string() + "'"});
    const double sql_seconds = seconds_since(start);
    if (!sql.success()) std::fprintf(stderr, "sqlite3 failed: %s\n", sql.stderr_bytes.c_str());
    return {gio_seconds, sql_seconds};
  }

 private:
  // The files, the catalog rows and the gio arguments all take their names from here, so they
  // agree: index 4 gives IMG_10004.jpg and, beside it, IMG_10004.xmp.
  static std::string name(int i, const char* extension) {
    return "IMG_" + std::to_string(10000 + i) + extension;
  }

  void make_catalog(const fs::path& path) {
    Db db = open_catalog(path.string());
    run_schema(db);
    run_column_migrations(db);
    // One transaction holds all the inserts; without it each would commit by itself and slow the
    // setup down.
    db.execute_batch("BEGIN");
    db.prepare("INSERT INTO folders (id, path, name) VALUES (1, ?1, 'Shoot')")
        .bind(1, folder_.string())
        .run();
    for (int i = 0; i < photos_; ++i) {
      db.prepare("INSERT INTO photos (id, folder_id, path, filename, extension, imported_at, make, "
                 "model, iso) VALUES (?1, 1, ?2, ?3, 'jpg', 0, 'Canon', 'EOS R5', 400)")
          .bind(1, int64_t{i + 1})
          .bind(2, (folder_ / name(i, ".jpg")).string())
          .bind(3, name(i, ".jpg"))
          .run();
    }
    db.execute_batch("COMMIT");
  }

  int photos_;
  fs::path root_;
  fs::path folder_;
};

}  // namespace

int main(int argc, char** argv) {
  int photos = argc > 1 ? std::atoi(argv[1]) : 2000;
  // atoi gives 0 for text that is not a number, so such input falls back to the default along with
  // zero and negative counts.
  if (photos < 1) photos = 2000;
  Bench bench(photos);
  auto [trash_s, restore_s] = bench.ours();
  auto [gio_s, sql_s] = bench.reference();
  const double reference_s = gio_s + sql_s;
  std::printf("%d photos (%d sidecars)\n", photos, (photos + 1) / 2);
  std::printf("trash_photos:      %8.1f ms  (%.3f ms/photo)\n", trash_s * 1000, trash_s * 1000 / photos);
  std::printf("restore_trashed:   %8.1f ms  (%.3f ms/photo)\n", restore_s * 1000, restore_s * 1000 / photos);
  std::printf("gio trash:         %8.1f ms\n", gio_s * 1000);
  std::printf("sqlite3 DELETEs:   %8.1f ms\n", sql_s * 1000);
  // Restoring is left out of the ratio. For example, 300 ms against 150 ms for gio and 50 ms for
  // sqlite3 prints 1.50x.
  std::printf("trash_photos / (gio trash + sqlite3): %.2fx\n", trash_s / reference_s);
  return 0;
}
