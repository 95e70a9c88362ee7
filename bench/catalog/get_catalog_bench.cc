// get_catalog through the page bridge (decoding, the catalog lock, the streamed snapshot and the
// envelope) over a catalog of N photos (100,000 by default), beside `sqlite3 -json` reading the
// same folders, photo columns and keyword pairs from the same file in the same run.
//
//   ./build/bench_get_catalog [photos]
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "app/platform/fake_shell.h"
#include "app/platform/paths.h"
#include "app/platform/task_runtime.h"
#include "app/src/catalog/photo.h"
#include "app/src/commands/page_bridge.h"
#include "app/src/startup/setup_app.h"

namespace fs = std::filesystem;
using namespace phorvex;
using Clock = std::chrono::steady_clock;

namespace {

// Both sides get the same number of timed runs, and the printed header quotes it.
constexpr int kRuns = 7;

// Builds one transaction for the whole catalog. Values come from the row number by remainders, so
// equal counts give equal data. The recursive query emits row 1 before it tests the bound, so
// counts of 0 and 1 both give one photo.
std::string seed_sql(long photos) {
  std::string n = std::to_string(photos);
  // Row 7 shows the pattern: 7 % 3 = 1 puts it in folder 2 with a path under 2023/ and a NIKON
  // make, dated 2022:08:08 07:07:49. Days stop at 28, so they fit every month. Every fiftieth
  // photo has no date. Multiples of 3 get one keyword and multiples of 6 a second, one step
  // further on: photo 6 gets 3 and 4, so no pair repeats.
  return R"SQL(
BEGIN;
INSERT INTO folders (id, path, name, parent_id) VALUES
  (1, '/bench/Archive', 'Archive', NULL),
  (2, '/bench/Archive/2023', '2023', 1),
  (3, '/bench/Archive/2024', '2024', 1);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < )SQL" + n + R"SQL()
INSERT INTO photos (id, folder_id, path, filename, extension, imported_at, make, model, lens,
                    date_taken, gps_lat, gps_lon, aperture, shutter_speed, iso, focal_length,
                    width, height, copyright, artist, file_size, title, rating, color_label)
SELECT i, 1 + i % 3,
       '/bench/Archive/' || (CASE i % 3 WHEN 0 THEN '' WHEN 1 THEN '2023/' ELSE '2024/' END)
         || 'IMG_' || i || '.JPG',
       'IMG_' || i || '.JPG', 'JPG', 0,
       CASE i % 3 WHEN 0 THEN 'Canon' WHEN 1 THEN 'NIKON CORPORATION' ELSE 'SONY' END,
       CASE i % 3 WHEN 0 THEN 'EOS R5' WHEN 1 THEN 'NIKON Z 6' ELSE 'ILCE-7M3' END,
       CASE WHEN i % 4 = 0 THEN NULL ELSE 'RF24-70mm F2.8 L IS USM' END,
       CASE WHEN i % 50 = 0 THEN NULL ELSE printf('%04d:%02d:%02d %02d:%02d:%02d', 2015 + i % 10,
         1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60) END,
       CASE WHEN i % 5 = 0 THEN 48.85 + (i % 100) / 1000.0 END,
       CASE WHEN i % 5 = 0 THEN 2.35 + (i % 100) / 1000.0 END,
       1.4 + (i % 8) * 0.7, 1.0 / (30 + i % 970), 100 * (1 + i % 64), 24 + i % 176,
       6000, 4000,
       CASE WHEN i % 2 = 0 THEN '(c) Example Studio' END, 'A. Photographer',
       4000000 + i, CASE WHEN i % 9 = 0 THEN 'Harbour at dusk' END,
       i % 6, CASE i % 5 WHEN 0 THEN 'Red' WHEN 1 THEN 'Blue' END
FROM n;
INSERT INTO keywords (id, name) VALUES (1, 'travel'), (2, 'Beach'), (3, 'family'), (4, 'sunset');
INSERT INTO photo_keywords (photo_id, keyword_id)
  SELECT id, 1 + id % 4 FROM photos WHERE id % 3 = 0
  UNION ALL SELECT id, 1 + (id + 1) % 4 FROM photos WHERE id % 6 = 0;
COMMIT;
)SQL";
}

// Turns the callback style of the bridge into a blocking call. The callback holds the promise by
// reference, and waiting on the future keeps this frame alive until the answer is set.
std::string bridge_get_catalog(PageBridge& bridge) {
  std::promise<std::string> answer;
  auto envelope = answer.get_future();
  bridge.handle(PageCall{"main", "get_catalog", "{}",
                         [&answer](std::string text) { answer.set_value(std::move(text)); }});
  return envelope.get();
}

// Runs sqlite3 -json over the snapshot's three queries; answers the bytes it printed.
size_t sqlite3_json(const fs::path& catalog, const fs::path& queries) {
  // The quotes keep a path with spaces in one piece for the shell, which also feeds the query file
  // to standard input.
  std::string command = "sqlite3 -json '" + catalog.string() + "' < '" + queries.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return 0;
  char buffer[1 << 16];
  size_t total = 0, n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) total += n;
  // Waits for the child to exit, so its whole lifetime counts in the timing.
  pclose(pipe);
  return total;
}

// Takes the minimum, since other load on the machine can only lengthen a run.
template <typename F>
double best_ms(F&& run) {
  double best = 1e300;
  for (int i = 0; i < kRuns; ++i) {
    auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  long photos = argc > 1 ? std::atol(argv[1]) : 100000;
  fs::path home = fs::temp_directory_path() / ("phorvex-bench-catalog-" + std::to_string(getpid()));
  fs::create_directories(home);
  // Must precede setup_app: with XDG_DATA_HOME unset, the XDG default data folder lies under HOME,
  // here the temporary one.
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_RUNTIME_DIR");

  FakeShell shell;
  AppState state;
  setup_app(shell, state);
  state.require_catalog().db.with([&](Db& db) { db.execute_batch(seed_sql(photos)); });

  TaskRuntime runtime(2);
  PageBridge bridge(shell, state, runtime);
  // This untimed call supplies the byte count and keeps first-call costs out of the best time.
  size_t bridge_bytes = bridge_get_catalog(bridge).size();
  double bridge_ms = best_ms([&] { bridge_get_catalog(bridge); });

  fs::path catalog = paths::app_data_dir() / "catalog.sqlite";
  fs::path queries = home / "snapshot.sql";
  // The stream is a temporary, closed at the end of this statement, so the queries are on file
  // before sqlite3 reads them.
  std::ofstream(queries) << "SELECT id, path, name, parent_id FROM folders ORDER BY path;\n"
                         << "SELECT " << PHOTO_COLUMNS << " FROM photos ORDER BY date_taken, filename;\n"
                         << "SELECT pk.photo_id, k.name FROM photo_keywords pk JOIN keywords k ON "
                            "k.id = pk.keyword_id ORDER BY pk.photo_id, k.name COLLATE NOCASE;\n";
  size_t sqlite_bytes = sqlite3_json(catalog, queries);
  double sqlite_ms = best_ms([&] { sqlite3_json(catalog, queries); });

  std::printf("photos: %ld (best of %d runs)\n", photos, kRuns);
  std::printf("get_catalog through the bridge: %8.1f ms  %10zu bytes\n", bridge_ms, bridge_bytes);
  std::printf("sqlite3 -json, same queries:    %8.1f ms  %10zu bytes\n", sqlite_ms, sqlite_bytes);
  // For example, 300 ms against 250 ms prints 1.20, within the target.
  std::printf("ratio (bridge / sqlite3): %.2f  (target <= 1.5)\n", bridge_ms / sqlite_ms);
  runtime.shutdown();
  fs::remove_all(home);
  return 0;
}
