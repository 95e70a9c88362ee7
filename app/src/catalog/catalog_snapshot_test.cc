/*
 * Checks that the catalog's folders and photos come out as the same JSON by two roads:
 * read_catalog_snapshot_json, straight from the connection to text, and read_catalog_snapshot
 * followed by catalog_snapshot_json_text. Each test fills an in-memory catalog and then either
 * compares the two texts through both_paths or, for the memory limit and the bad row, calls both
 * roads itself. What is pinned down is the order of rows and keys, the written form of unusual
 * values, the error for an unreadable column and the memory that a high id may cost.
 */
#include "app/src/catalog/catalog_snapshot.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "app/src/keywords/keywords.h"
#include "tests/catalog_fixture.h"

namespace phorvex {
namespace {

using testing::add_folder;
using testing::add_photo;

// The streamed text is returned, so a caller's further checks hold for both roads once the
// comparison passes. A mismatch is recorded without ending the test.
std::string both_paths(Db& db) {
  std::string streamed = read_catalog_snapshot_json(db);
  EXPECT_EQ(catalog_snapshot_json_text(read_catalog_snapshot(db)), streamed);
  return streamed;
}

// Ids climb with every remove and re-import; the answer is sized by the rows there are. Run in
// a child whose address space is capped far below what a reservation by the largest id would
// take (3,999,999 ids x 700 bytes), so sizing by id fails there and sizing by rows passes.
TEST(CatalogSnapshotTest, ASingleHighIdIsAnsweredWithinAMemoryLimit) {
  Db db = testing::memory_catalog();
  int64_t folder = add_folder(db, "/pics");
  db.execute_batch("INSERT INTO photos (id, folder_id, path, filename, extension, imported_at) "
                   "VALUES (3999999, " + std::to_string(folder) + ", '/pics/a.jpg', 'a.jpg', 'jpg', 0);");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit on each path, so it never goes on into the rest of the test run
  // or flushes output buffers copied from the parent. Its exit code is its only report.
  if (child == 0) {
    rlimit current{};
    getrlimit(RLIMIT_AS, &current);
    std::ifstream status("/proc/self/statm");
    size_t pages = 0;
    status >> pages;
    // The first number in statm is the mapped size in pages, so the cap is what the process
    // already maps plus 512 MiB. Room for 3,999,999 ids would take about 2.8 GB and could not fit.
    rlim_t cap = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (512ull << 20);
    rlimit limited{cap, cap};
    // Without the limit a pass would prove nothing, so a failure to set it gets its own code, 3.
    if (setrlimit(RLIMIT_AS, &limited) != 0) _exit(3);
    try {
      std::string json = read_catalog_snapshot_json(db);
      std::string text = catalog_snapshot_json_text(read_catalog_snapshot(db));
      _exit(json == text && json.find("\"id\":3999999") != std::string::npos ? 0 : 1);
    } catch (...) {
      _exit(2);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit code, so this must hold before WEXITSTATUS is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong answer, 2: the answer did not fit the limit";
}

TEST(CatalogSnapshotTest, EmptyCatalogHasBothKeys) {
  Db db = testing::memory_catalog();
  EXPECT_EQ(both_paths(db), R"({"folders":[],"photos":[]})");
}

TEST(CatalogSnapshotTest, FoldersByPathAndPhotosUndatedFirstThenByDateAndName) {
  Db db = testing::memory_catalog();
  int64_t root = add_folder(db, "/pics");
  int64_t sub = add_folder(db, "/pics/2023", root);
  int64_t a = add_photo(db, sub, "/pics/2023/b.jpg");
  int64_t b = add_photo(db, sub, "/pics/2023/a.jpg");
  int64_t c = add_photo(db, root, "/pics/z.jpg");
  db.prepare("UPDATE photos SET date_taken = '2023:07:14 10:00:00' WHERE id IN (?1, ?2)")
      .bind(1, a).bind(2, b).run();
  write_photo_keywords(db, a, {"sea", "Beach"});

  // ordered_json keeps the keys as they stand in the text, so the dumps below check key order too.
  auto json = nlohmann::ordered_json::parse(both_paths(db));
  EXPECT_EQ(json["folders"].dump(),
            R"([{"id":1,"path":"/pics","name":"pics","parentId":null},)"
            R"({"id":2,"path":"/pics/2023","name":"2023","parentId":1}])");
  std::vector<int64_t> order;
  for (const auto& photo : json["photos"]) order.push_back(photo["id"]);
  // `a` is b.jpg and `b` is a.jpg, with one shared date, so the name decides between them against
  // the order of ids. The undated z.jpg comes before both.
  EXPECT_EQ(order, (std::vector<int64_t>{c, b, a}));
  EXPECT_EQ(json["photos"][0]["keywords"].dump(), "[]");
  EXPECT_EQ(json["photos"][2]["keywords"].dump(), R"(["Beach","sea"])");
}

TEST(CatalogSnapshotTest, EveryFieldKindWritesTheSameOnBothPaths) {
  Db db = testing::memory_catalog();
  int64_t id = add_photo(db, add_folder(db, "/p"), "/p/caf\xC3\xA9 \"1\".jpg");
  db.prepare("UPDATE photos SET make = 'Canon', model = 'EOS R5', lens = 'RF\\t50', "
             "date_taken = '2023:01:02 03:04:05', gps_lat = 38.7223, gps_lon = -9.1393, "
             "aperture = 8, shutter_speed = 1e-7, iso = 100, focal_length = 50.5, width = 8192, "
             "height = 5464, copyright = 'line\none', artist = '', dirty = 2, file_size = 123, "
             "place = 'Lisboa', orientation = 6, has_serial_numbers = 1, title = 't', "
             "caption = 'c', rating = 5, color_label = 'Red', shutter_count = 9, "
             "look_name = 'Classic Chrome' WHERE id = ?1")
      .bind(1, id).run();
  write_photo_keywords(db, id, {"x\"y"});
  std::string text = both_paths(db);
  std::string photo = photo_json_text(load_photo(db, id));
  EXPECT_NE(text.find(photo), std::string::npos) << text;
  // The whole number 8 must still be written as a real, 8.0, and 1e-7 with a two-digit exponent.
  EXPECT_NE(photo.find(R"("aperture":8.0,"shutterSpeed":1e-07)"), std::string::npos) << photo;
}

TEST(CatalogSnapshotTest, ABadRowFailsBothPathsWithTheFirstColumnError) {
  Db db = testing::memory_catalog();
  add_photo(db, add_folder(db, "/p"), "/p/a.jpg");
  db.execute_batch("UPDATE photos SET copyright = X'00', orientation = 'x'");
  const char* expected = "Invalid column type Blob at index: 17, name: copyright";
  // The unary plus turns each lambda into a plain function pointer; two lambdas have different
  // types and could not share the braced list.
  for (auto read : {+[](Db& d) { read_catalog_snapshot_json(d); },
                    +[](Db& d) { read_catalog_snapshot(d); }}) {
    try {
      read(db);
      ADD_FAILURE() << "expected an error";
    } catch (const SqliteError& e) {
      EXPECT_STREQ(e.what(), expected);
    }
  }
}

}  // namespace
}  // namespace phorvex
