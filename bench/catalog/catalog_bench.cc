// Builds a synthetic catalog (100,000 photos by default, 0-5 keywords each from a vocabulary of
// 500) and times reading the whole library into the page's snapshot text, against the sqlite3
// shell printing the same photo columns of the same table as JSON (output to /dev/null).
//
//   ./build/bench_catalog [photos]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/src/catalog/catalog_schema.h"
#include "app/src/catalog/catalog_snapshot.h"
#include "app/src/catalog/photo.h"

// A command-line program whose main hands the photo count to run, which fills a catalog in its own
// temporary folder, closes it, reopens it and then times three readers in turn. Two of them are
// routes inside the library to the same text, and a mismatch between them ends the run with status
// 1. The third is a child process reading the same database file, so the data must be committed
// before any timing starts. The medians and their ratio are only printed; a ratio above the target
// doesn't change the exit status.
extern char** environ;

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// An odd number of runs gives the median a true middle value.
constexpr int kRuns = 5;
// Also the range of keyword ids that fill_catalog draws from, so the vocabulary must hold exactly
// this many words.
constexpr int kVocabulary = 500;

// The accented names are multi-byte UTF-8, so the text being timed isn't plain ASCII throughout.
const std::vector<std::string> kPlaces = {"Lisbon", "Porto", "Kyoto", "Reykjavik", "Cape Town",
                                          "Valparaíso", "Tromsø", "Oaxaca", "Hội An", "Zürich"};
const std::vector<std::string> kSubjects = {
    "beach", "sunset", "family", "portrait", "street", "architecture", "wildlife", "birds",
    "mountains", "forest", "night", "city", "market", "food", "wedding", "concert", "snow",
    "harbour", "boats", "bridge", "rain", "fog", "flowers", "kids", "dog", "cat", "travel",
    "hiking", "river", "lake", "desert", "cathedral", "museum", "festival", "skyline", "macro",
    "black and white", "long exposure", "golden hour", "blue hour", "aurora", "milky way",
    "reflections", "silhouette", "candid", "documentary", "landscape", "seascape", "cityscape",
    "interior"};

// One row of camera data, kept together so that make, model, lens and look of a photo agree. An
// empty look is stored as NULL.
struct Camera {
  const char* make;
  const char* model;
  const char* lens;
  const char* look;
};
const std::vector<Camera> kCameras = {
    {"Canon", "Canon EOS R5", "RF24-105mm F4 L IS USM", "Standard"},
    {"NIKON CORPORATION", "NIKON Z 6_2", "NIKKOR Z 24-70mm f/4 S", "Vivid"},
    {"FUJIFILM", "X-T4", "XF16-55mmF2.8 R LM WR", "Classic Chrome"},
    {"SONY", "ILCE-7M3", "FE 24-105mm F4 G OSS", "Standard"},
    {"OLYMPUS CORPORATION", "E-M1MarkIII", "M.Zuiko Digital ED 12-40mm F2.8 PRO", "Natural"},
    {"Apple", "iPhone 13 Pro", "iPhone 13 Pro back triple camera 5.7mm f/1.5", ""},
};
// fill_catalog draws from this array and from kLabels with literal counts, pick(8) and pick(5); a
// changed length needs the matching count changed there.
const char* kExtensions[] = {"jpg", "CR3", "NEF", "RAF", "ARW", "ORF", "HEIC", "dng"};
const char* kLabels[] = {"Red", "Yellow", "Green", "Blue", "Purple"};

// Starts from the 50 subjects and 10 places, then adds "subject place" pairs until kVocabulary
// words exist. The subject changes fastest: i = 0 gives "beach Lisbon", i = 50 "beach Porto", and
// i = 439 completes the 500 with "blue hour Hội An". The 500 pairs run out at i = 500; from there
// the number is appended to keep words distinct, which a larger kVocabulary would need.
std::vector<std::string> make_vocabulary() {
  std::vector<std::string> words = kSubjects;
  for (const auto& place : kPlaces) words.push_back(place);
  for (size_t i = 0; words.size() < kVocabulary; ++i) {
    words.push_back(kSubjects[i % kSubjects.size()] + " " + kPlaces[(i / kSubjects.size()) % kPlaces.size()] +
                    (i >= kSubjects.size() * kPlaces.size() ? " " + std::to_string(i) : ""));
  }
  return words;
}

std::string two_digits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// Fills an empty catalog whose schema is already in place. The seed is fixed, so repeated runs of
// the same program with the same count time the same data. All draws share one generator, and some
// happen only under a condition (a place only with GPS), so adding or moving a draw changes every
// value after it.
void fill_catalog(Db& db, int photos) {
  std::mt19937_64 rng(20240714);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
  auto chance = [&](int percent) { return pick(100) < percent; };

  // One transaction holds all the inserts; otherwise each of them would be a commit of its own,
  // with its own wait for the disk.
  db.execute_batch("BEGIN");
  std::vector<std::string> vocabulary = make_vocabulary();
  {
    // Inserted in order into an empty table, the words get the ids 1 to kVocabulary, which the
    // keyword links below count on.
    auto insert = db.prepare("INSERT INTO keywords (name) VALUES (?1)");
    for (const auto& word : vocabulary) {
      insert.reset();
      insert.bind(1, word).run();
    }
  }
  db.execute_batch("INSERT INTO folders (path, name) VALUES ('/home/ana/Pictures', 'Pictures')");
  int64_t root = db.last_insert_rowid();
  std::vector<int64_t> folders;
  std::vector<std::string> folder_paths;
  {
    auto insert = db.prepare("INSERT INTO folders (path, name, parent_id) VALUES (?1, ?2, ?3)");
    for (int i = 0; i < 200; ++i) {
      // Eight years of 25 folders each; i = 30 gives "2016-07-03 Lisbon". Days stop at 28, so the
      // date exists in every month.
      std::string name = std::to_string(2015 + i / 25) + "-" + two_digits(1 + i % 12) + "-" +
                         two_digits(1 + i % 28) + " " + kPlaces[i % kPlaces.size()];
      std::string path = "/home/ana/Pictures/" + name;
      insert.reset();
      insert.bind(1, path).bind(2, name).bind(3, root).run();
      folders.push_back(db.last_insert_rowid());
      folder_paths.push_back(path);
    }
  }
  // Filler that makes rows as wide as stored metadata would: about 120 MB of it for 100,000
  // photos.
  std::string raw_exif(1200, 'x');
  auto insert = db.prepare(
      "INSERT INTO photos (folder_id, path, filename, extension, file_size, file_mtime, imported_at, "
      "make, model, lens, date_taken, gps_lat, gps_lon, aperture, shutter_speed, iso, focal_length, "
      "width, height, raw_exif_json, copyright, artist, dirty, place, orientation, "
      "has_serial_numbers, title, caption, rating, color_label, shutter_count, look_name) VALUES "
      "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, "
      "?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32)");
  auto link = db.prepare("INSERT OR IGNORE INTO photo_keywords (photo_id, keyword_id) VALUES (?1, ?2)");
  const double apertures[] = {1.4, 1.8, 2.8, 4.0, 5.6, 8.0, 11.0, 16.0};
  const double shutters[] = {1.0 / 8000, 1.0 / 1000, 1.0 / 250, 1.0 / 60, 1.0 / 15, 0.5, 2.0, 30.0};
  const int64_t isos[] = {64, 100, 200, 400, 800, 1600, 3200, 12800};
  for (int i = 0; i < photos; ++i) {
    int f = pick(static_cast<int>(folders.size()));
    const Camera& cam = kCameras[pick(static_cast<int>(kCameras.size()))];
    const char* ext = kExtensions[pick(8)];
    // The running number makes each filename, and so each path, unique whatever folder and
    // extension were drawn.
    std::string filename = "IMG_" + std::to_string(1000 + i) + "." + ext;
    bool dated = chance(96);
    bool gps = chance(40);
    insert.reset();
    // The modification time stays below 1,700,000,000, so no file is newer than its import, and
    // the sums still fit an int.
    insert.bind(1, folders[f])
        .bind(2, folder_paths[f] + "/" + filename)
        .bind(3, filename)
        .bind(4, std::string(ext))
        .bind(5, int64_t{2'000'000 + pick(40'000'000)})
        .bind(6, int64_t{1'500'000'000 + pick(200'000'000)})
        .bind(7, int64_t{1'700'000'000})
        .bind(8, cam.make)
        .bind(9, cam.model)
        .bind(10, cam.lens);
    // Zero-padded parts make dates sort correctly as text, as the ORDER BY in run needs. About 4
    // in 100 photos get NULL, bound explicitly because SQLite keeps a statement's earlier values
    // across a reset.
    if (dated) {
      insert.bind(11, std::to_string(2015 + pick(9)) + ":" + two_digits(1 + pick(12)) + ":" +
                          two_digits(1 + pick(28)) + " " + two_digits(pick(24)) + ":" +
                          two_digits(pick(60)) + ":" + two_digits(pick(60)));
    } else {
      insert.bind_null(11);
    }
    if (gps) {
      // Latitude stays between about -59.9 and 60.2, longitude between about -169.1 and 171. The
      // added fraction gives long decimals, so writing the numbers as text costs real work.
      insert.bind(12, -60.0 + pick(1'200'000) / 10'000.0 + 0.123456789);
      insert.bind(13, -170.0 + pick(3'400'000) / 10'000.0 + 0.987654321);
    } else {
      insert.bind_null(12).bind_null(13);
    }
    // The optional columns mix NULLs with values, and the quotes in the title and the line break
    // in the caption have to be escaped in JSON.
    insert.bind(14, apertures[pick(8)])
        .bind(15, shutters[pick(8)])
        .bind(16, isos[pick(8)])
        .bind(17, static_cast<double>(14 + pick(190)))
        .bind(18, int64_t{6000})
        .bind(19, int64_t{4000})
        .bind(20, raw_exif)
        .bind(21, chance(50) ? std::optional<std::string>("© 2023 Ana Ruiz. All rights reserved.")
                             : std::nullopt)
        .bind(22, chance(50) ? std::optional<std::string>("Ana Ruiz") : std::nullopt)
        .bind(23, int64_t{chance(5) ? 1 : 0})
        .bind(24, gps && chance(50) ? std::optional<std::string>(kPlaces[pick(10)] + ", Portugal")
                                    : std::nullopt)
        .bind(25, int64_t{chance(80) ? 1 : 6})
        .bind(26, int64_t{chance(70) ? 1 : 0})
        .bind(27, chance(20) ? std::optional<std::string>("Evening light over the \"old\" harbour")
                             : std::nullopt)
        .bind(28, chance(10) ? std::optional<std::string>(
                                   "Fishing boats return at dusk;\nthe market opens at 5 a.m.")
                             : std::nullopt)
        .bind(29, chance(30) ? std::optional<int64_t>(pick(6)) : std::nullopt)
        .bind(30, chance(10) ? std::optional<std::string>(kLabels[pick(5)]) : std::nullopt)
        .bind(31, chance(60) ? std::optional<int64_t>(pick(300'000)) : std::nullopt)
        .bind(32, *cam.look ? std::optional<std::string>(cam.look) : std::nullopt)
        .run();
    // Read before the keyword links are inserted, since a later insert can replace the last row
    // id.
    int64_t photo_id = db.last_insert_rowid();
    int keywords = pick(6);
    for (int k = 0; k < keywords; ++k) {
      link.reset();
      // The same keyword can be drawn twice for a photo; OR IGNORE drops the repeat, so a photo
      // may end with fewer links than drawn.
      link.bind(1, photo_id).bind(2, int64_t{1 + pick(kVocabulary)}).run();
    }
  }
  db.execute_batch("COMMIT");
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the sqlite3 shell once with its output going to /dev/null; answers the wall time.
double time_sqlite3(const std::string& catalog, const std::string& sql) {
  // Only standard output is redirected, so the shell's error messages still reach the terminal.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {"sqlite3", "-json", "-readonly", catalog, sql};
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must stay unchanged until the child has
  // started.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The measured time includes starting the process and opening the catalog, costs the in-process
  // readers don't have.
  auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "could not start sqlite3\n");
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  double elapsed = seconds_since(start);
  posix_spawn_file_actions_destroy(&actions);
  // Also catches a child that was killed by a signal; a failed run would otherwise count as a fast
  // one.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "sqlite3 failed\n");
    std::exit(1);
  }
  return elapsed;
}

// Sorts its own copy, so the caller's order stays. The list must not be empty; with an even count
// the upper of the two middle values is taken.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int run(int photos) {
  // The process id keeps two benchmarks running at once out of each other's catalog.
  fs::path dir = fs::temp_directory_path() / ("phorvex-bench-catalog-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string catalog = (dir / "catalog.sqlite").string();
  {
    // This connection closes at the end of the block, so the timed reads use a new one that didn't
    // write the rows.
    Db db = open_catalog(catalog);
    run_schema(db);
    run_column_migrations(db);
    run_keyword_set_migration(db);
    auto start = Clock::now();
    fill_catalog(db, photos);
    std::printf("catalog: %d photos, %d keywords, built in %.2f s\n", photos, kVocabulary,
                seconds_since(start));
  }

  Db db = open_catalog(catalog);
  // The reference reads photo columns only, without folders or keywords, so it has less to produce
  // than the snapshot it is compared with.
  std::string sql = std::string("SELECT ") + PHOTO_COLUMNS + " FROM photos ORDER BY date_taken, filename";
  std::vector<double> ours, records, reference;
  size_t bytes = 0;
  // The three readers take turns within each round, so a slow spell of the machine tends to affect
  // them alike.
  for (int i = 0; i < kRuns; ++i) {
    // The command's path: rows written straight into the snapshot text.
    auto start = Clock::now();
    std::string text = read_catalog_snapshot_json(db);
    ours.push_back(seconds_since(start));
    bytes = text.size();
    // The record path: Photo records first, then their text.
    start = Clock::now();
    std::string from_records = catalog_snapshot_json_text(read_catalog_snapshot(db));
    records.push_back(seconds_since(start));
    // Compared after both times are taken, so the check costs neither path anything.
    if (from_records != text) {
      std::fprintf(stderr, "the two snapshot paths disagree\n");
      return 1;
    }
    reference.push_back(time_sqlite3(catalog, sql));
  }
  double our_time = median(ours);
  double ref_time = median(reference);
  std::printf("snapshot text (folders + photos with keywords): %.3f s median of %d, %zu bytes\n",
              our_time, kRuns, bytes);
  std::printf("  through Photo records:                        %.3f s\n", median(records));
  std::printf("sqlite3 -json, same photo columns:              %.3f s median of %d\n", ref_time,
              kRuns);
  std::printf("ratio ours / sqlite3: %.2f (target <= 1.5)\n", our_time / ref_time);
  // The connection is still open here; Linux lets open files be deleted and frees them once
  // closed.
  fs::remove_all(dir);
  return 0;
}

}  // namespace
}  // namespace phorvex

int main(int argc, char** argv) {
  // atoi answers 0 for text that doesn't start with a number, so such an argument gets the usage
  // message and status 2, like zero or a negative count.
  int photos = argc > 1 ? std::atoi(argv[1]) : 100000;
  if (photos <= 0) {
    std::fprintf(stderr, "usage: bench_catalog [photos]\n");
    return 2;
  }
  return phorvex::run(photos);
}
