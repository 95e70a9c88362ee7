/*
 * Checks how photo folders get into the catalog, stay in step with the disk and leave it again:
 * path rules, import, rescan, pruning and folder removal. Tests build a small tree in a temporary
 * folder, run one of these operations and compare its JSON answer, the catalog's rows, the
 * thumbnails on disk and the progress events. Three fixtures share one in-memory catalog setup,
 * while the full-disk tests open a catalog file of their own. Metadata usually comes from a fake
 * reader, which can break a batch on demand; tests about real file contents run ExifTool instead.
 * A folder has to be imported before it can be rescanned or removed by id.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <nlohmann/json.hpp>

#include "app/platform/fake_shell.h"
#include "app/platform/quit_request.h"
#include "app/src/catalog/pending_edits.h"
#include "app/src/core/utf8.h"
#include "app/src/catalog/photo_keyword_links.h"
#include "app/src/catalog/photo_keyword_map.h"
#include "app/src/editing/field_edit.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/images/jpeg_codec.h"
#include "app/src/import/import_folder.h"
#include "app/src/import/photo_paths.h"
#include "app/src/import/photo_walk.h"
#include "app/src/import/remove_folder.h"
#include "app/src/import/rescan.h"
#include "app/src/keywords/keywords.h"
#include "app/src/thumbnails/thumbnail_name.h"
#include "tests/catalog_fixture.h"
#include "tests/exiftool_testing.h"
#include "tests/heic_testing.h"
#include "tests/test_images.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

using testing::error_message;

// A metadata reader without ExifTool: every file gets make = `make`; it can fail one batch or
// leave files without a record.
struct FakeReader {
  std::string make = "Cam";
  // Batches are read several at once: a failure is chosen by the order of the calls (for a run of
  // one batch) or by a path in the batch.
  std::atomic<int> fail_on_batch = -1;  // 0-based
  // Compared with whole paths, so it has to be spelled as the walk spells it. One match fails the
  // whole batch, before a record is made for the other files in it.
  std::string fail_on_path;
  // Bare file names, not paths: "gone.jpg" here matches a file of that name in whatever folder it
  // lies.
  std::set<std::string> without_record;
  // Counts calls, the failing one included. A test can therefore read it between runs to learn the
  // number of the next batch.
  std::atomic<int> batches = 0;
  // Copied into every record, so a long text here makes every row large; the full-disk tests rely
  // on that.
  std::string raw_json = "{}";

  // The returned function keeps a pointer to this object, which must outlive it, and reads the
  // settings at the time of each call. Change the plain fields only between runs: batches may be
  // read in parallel, and only the two atomics can take that.
  BatchReader reader() {
    return [this](const std::vector<std::string>& paths, Sidecars) {
      bool listed = std::find(paths.begin(), paths.end(), fail_on_path) != paths.end();
      // The old value of the counter is compared, so 0 breaks the first call and 1 the second. The
      // counter starts at 0 and only grows, hence -1 matches no call.
      if (batches++ == fail_on_batch || listed) throw Error("failed to run exiftool: batch broke");
      std::vector<BatchRead> out;
      for (const std::string& path : paths) {
        if (without_record.count(fs::path(path).filename().string())) {
          // A file without a record still takes its slot, so the answer has one entry for each
          // path, in the order of the paths.
          out.push_back({std::nullopt, "no record"});
          continue;
        }
        MetadataRead read;
        read.data.make = make;
        read.data.raw_exif_json = raw_json;
        out.push_back({read, ""});
      }
      return out;
    };
  }
};

// Gives each test an empty catalog in memory, an empty photo folder and a shell that records its
// events. Because the metadata reader is a parameter of the import, tests choose between the fake
// one, through import(), and ExifTool, through import_folder().
class ImportTest : public ::testing::Test {
 protected:
  ImportTest() : state_(dir_ / "thumbnails", testing::memory_catalog()) {
    fs::create_directories(dir_ / "thumbnails");
    fs::create_directories(root_);
  }

  // The content is one letter and no image. That is enough for the fake reader, which looks only
  // at paths, while tests with the real ExifTool need files from the fixtures or an encoder.
  fs::path touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    testing::write_file(path, "x");
    return path;
  }
  ordered_json import(const fs::path& path) { return import_folder_with(shell_, state_, path, reader_.reader()); }
  // Returns the first column of the first row as an integer, so it serves for ids as well as for
  // COUNT(*).
  int64_t count(const std::string& sql) {
    return state_.db.with([&](Db& db) {
      Statement s = db.prepare(sql);
      return query_row(s, [](Statement& r) { return r.get_int64(0); });
    });
  }
  // Looks for the exact text of the stored path, so the path must be spelled as the import wrote
  // it. Ids should be read before a prune or a removal takes the row away.
  int64_t photo_id(const fs::path& path) {
    return count("SELECT id FROM photos WHERE path = '" + path.string() + "'");
  }
  int64_t folder_id(const fs::path& path) {
    return count("SELECT id FROM folders WHERE path = '" + path.string() + "'");
  }
  // An empty result means that the folder's row has a NULL parent, which is how a top-level folder
  // is stored.
  std::optional<int64_t> parent_of(const fs::path& folder) {
    return state_.db.with([&](Db& db) {
      Statement s = db.prepare("SELECT parent_id FROM folders WHERE path = ?1");
      s.bind(1, folder.string());
      return query_row(s, [](Statement& r) { return r.get_optional_int64(1 - 1); });
    });
  }
  // Rows come in the order the query gives them, so a query that expects several rows needs an
  // ORDER BY to compare reliably.
  std::vector<std::string> column(const std::string& sql) {
    return state_.db.with([&](Db& db) {
      Statement s = db.prepare(sql);
      return query_all(s, [](Statement& r) { return r.get_text(0); });
    });
  }

  // Must stay the first member: root_ and state_ are initialized from it, and members are built in
  // the order of declaration. Destruction runs the other way, so the folder outlives the catalog
  // state that points into it.
  testing::TempDir dir_;
  fs::path root_ = dir_ / "photos";
  CatalogState state_;
  FakeShell shell_;
  FakeReader reader_;
};

// The answer of an import; `failures` lists (path, reason) of the failed files.
ordered_json import_result(uint64_t imported, uint64_t failed,
                           const std::vector<std::pair<fs::path, std::string>>& failures = {}) {
  // Parsed from text to fix the order of the keys. An ordered_json object compares as a sequence,
  // so the same keys in another order would not be equal to the import's answer.
  ordered_json answer = ordered_json::parse(R"({"imported":)" + std::to_string(imported) +
                                            R"(,"skipped":0,"failed":)" + std::to_string(failed) + "}");
  answer["failures"] = ordered_json::array();
  // Both inner lists are pairs that start with a string, so the JSON library turns them into one
  // object with the keys "path" and "reason", not into an array.
  for (const auto& [path, reason] : failures) answer["failures"].push_back({{"path", path.string()}, {"reason", reason}});
  return answer;
}

// The last extension decides, in whatever case, and it must match in full: "photo.jpg.txt" and
// "x.heifs" are refused. ".jpg" is a hidden name without an extension, while "._IMG_0001.JPG" does
// have one and is accepted.
TEST(PhotoPathsTest, SupportedNames) {
  for (const char* yes : {"/p/IMG_0001.JPG", "/p/a.Cr2", "/p/._IMG_0001.JPG", "/p/x.fff", "/p/x.3FR",
                          "/p/x.heic", "/p/x.HEIF", "/p/x.hif"}) {
    EXPECT_TRUE(is_supported_photo(yes)) << yes;
  }
  for (const char* no : {"/p/.jpg", "/p/photo.jpg.txt", "/p/notes", "/p/raw.crx", "/p/..", "/", "/p/x.heifs"}) {
    EXPECT_FALSE(is_supported_photo(no)) << no;
  }
}

// Paths are compared by whole components, not by text: "/a/bc.jpg" begins with the letters of
// "/a/b" but doesn't lie in it. A folder counts as within itself, a trailing slash makes no
// difference, and "/" has no parent.
TEST(PhotoPathsTest, ComponentRules) {
  EXPECT_EQ(normalized_path("/a//b/./c/"), "/a/b/c");
  EXPECT_EQ(normalized_path("/"), "/");
  EXPECT_EQ(parent_path("/a/b"), "/a");
  EXPECT_EQ(parent_path("/a"), "/");
  EXPECT_EQ(parent_path("/"), std::nullopt);
  EXPECT_TRUE(path_is_within("/a/b/c.jpg", "/a/b"));
  EXPECT_TRUE(path_is_within("/a/b", "/a/b/"));
  EXPECT_FALSE(path_is_within("/a/bc.jpg", "/a/b"));
}

// A batch holds 40 files, so 41 is the smallest number that needs a second one. Both sides of the
// boundary show in the progress events: 40 of 41, then 41 of 41.
TEST_F(ImportTest, FortyOneFilesMakeTwoBatchesWithRealExifTool) {
  testing::use_bundled_exiftool();
  std::string jpeg = encode_jpeg(testing::solid_image(8, 8, {200, 10, 10}), 75);
  for (int i = 0; i < 41; ++i) testing::write_file(root_ / ("IMG_" + std::to_string(i) + ".jpg"), jpeg);
  // The walk's order is also the order in which files are put into batches, so walked[39] is the
  // last file of the first batch and walked[40] the only one of the second.
  std::vector<std::string> walked = walk_photos(root_).files;
  ASSERT_EQ(walked.size(), 41u);

  EXPECT_EQ(import_folder(shell_, state_, root_), import_result(41, 0));
  std::vector<FakeShell::Event> events = shell_.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].target, "*");
  EXPECT_EQ(events[0].name, "import://progress");
  // The payload is compared as text, so the order of the three keys matters as much as their
  // values.
  EXPECT_EQ(events[0].payload_json, ordered_json({{"scanned", 40}, {"total", 41}, {"currentFile", walked[39]}}).dump());
  EXPECT_EQ(events[1].payload_json, ordered_json({{"scanned", 41}, {"total", 41}, {"currentFile", walked[40]}}).dump());
  // All conditions stand in one query, so a single row with a wrong size, extension or
  // orientation, or without raw metadata, lowers the count below 41.
  EXPECT_EQ(count("SELECT COUNT(*) FROM photos WHERE width = 8 AND height = 8 AND extension = 'jpg' "
                  "AND file_size > 0 AND orientation = 1 AND raw_exif_json LIKE '{%'"),
            41);
}

// An empty folder is a success with zero counts, a missing one an error, so that an unmounted
// drive isn't taken for an empty one. The message names the folder directly above the given path:
// for ".../unmounted/DCIM/IMG_0001.JPG" that is "DCIM", although "unmounted" is missing as well.
TEST_F(ImportTest, AnEmptyFolderImportsNothingAndAMissingOneIsAnError) {
  EXPECT_EQ(import(root_), import_result(0, 0));
  fs::path missing = dir_ / "unmounted" / "DCIM";
  EXPECT_EQ(error_message([&] { import(missing); }),
            "Can't read " + missing.string() + ": the folder " + (dir_ / "unmounted").string() +
                " doesn't exist");
  EXPECT_EQ(error_message([&] { import(missing / "IMG_0001.JPG"); }),
            "Can't read " + (missing / "IMG_0001.JPG").string() + ": the folder " + missing.string() +
                " doesn't exist");
  EXPECT_TRUE(shell_.events().empty());
}

// 100 files make batches of 40, 40 and 20. The first two succeed and send their events, yet their
// 80 rows must go when the third fails, while the row of the earlier, finished import stays.
TEST_F(ImportTest, AFailingBatchRollsTheWholeRunBack) {
  touch(dir_ / "other" / "keep.jpg");
  import(dir_ / "other");
  // The remainder spreads the files over s0, s1 and s2 with 34, 33 and 33 files. No folder fills a
  // batch of 40, so batches run across folders.
  for (int i = 0; i < 100; ++i) touch(root_ / ("s" + std::to_string(i % 3)) / (std::to_string(i) + ".jpg"));
  reader_.fail_on_path = walk_photos(root_).files.at(80);  // in the third batch
  // The import of the other folder has already sent an event, so only the difference says how far
  // the failing run came.
  size_t events_before = shell_.events().size();
  EXPECT_EQ(error_message([&] { import(root_); }), "failed to run exiftool: batch broke");
  EXPECT_EQ(shell_.events().size() - events_before, 2u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM photos"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM folders"), 1);
  // The connection is usable afterwards: no transaction left open.
  reader_.fail_on_path.clear();
  EXPECT_EQ(import(root_), import_result(100, 0));
}

// Asks the process to quit once `batches` progress events went out, as a TERM would; the quit
// request is taken back at the end of the test.
class QuitAfterBatches {
 public:
  // The sink holds a pointer to this object and the quit request outlives the run, so a test has
  // to keep the object in scope while the import runs, and end that scope before an import that
  // should finish.
  QuitAfterBatches(FakeShell& shell, int batches) : shell_(shell) {
    shell_.set_event_sink([this, batches](const FakeShell::Event&) {
      // Compared with == so that the request goes out once, at the event asked for, and later
      // events don't repeat it.
      if (++seen_ == batches) request_quit();
    });
  }
  ~QuitAfterBatches() {
    shell_.set_event_sink(nullptr);
    // The request holds for the whole process. Left standing, it would stop the imports of later
    // tests at their first check.
    clear_quit_request_for_test();
  }

 private:
  FakeShell& shell_;
  std::atomic<int> seen_{0};
};

// Unlike a failing batch, a stop is no error: the run commits what it has read and answers
// normally, with "stopped" as an added last key. After two events that is 2 x 40 = 80 files.
TEST_F(ImportTest, AStoppedImportKeepsTheBatchesItReadAndTheNextImportAddsTheRest) {
  for (int i = 0; i < 100; ++i) touch(root_ / ("s" + std::to_string(i % 3)) / (std::to_string(i) + ".jpg"));
  {
    QuitAfterBatches quit(shell_, 2);
    ordered_json expected = import_result(80, 0);
    expected["stopped"] = "Phorvex is quitting: the import stopped after 80 of 100 files";
    EXPECT_EQ(import(root_), expected);
    EXPECT_EQ(shell_.events().size(), 2u);
  }
  // Committed: nothing is left open, and the rows are there.
  EXPECT_FALSE(state_.db.with([](Db& db) { return db.in_transaction(); }));
  EXPECT_EQ(count("SELECT COUNT(*) FROM photos"), 80);
  // The answer counts the files read, not the rows added: the 80 known files are read again along
  // with the 20 new ones. The two counts that follow differ if a known photo got a second row.
  EXPECT_EQ(import(root_), import_result(100, 0));
  EXPECT_EQ(count("SELECT COUNT(DISTINCT path) FROM photos"), 100);
  EXPECT_EQ(count("SELECT COUNT(*) FROM photos"), 100);
}

// A catalog whose disk fills up during a run: the run keeps nothing and says that the catalog is
// full, and the catalog stays usable.
class FullCatalogDiskTest : public ::testing::Test {
 protected:
  // Opens the catalog in the given file, since each test needs it on a different kind of storage,
  // and sets up the tables before the first import. Two small photos go in first: these rows have
  // to survive the runs that fail.
  void open(const fs::path& file) {
    file_ = file.string();
    state_ = std::make_unique<CatalogState>(dir_ / "thumbnails", open_catalog(file.string()));
    state_->db.with([](Db& db) {
      run_schema(db);
      run_column_migrations(db);
      run_keyword_set_migration(db);
    });
    fs::create_directories(photos_ / "kept");
    for (int i = 0; i < 2; ++i) testing::write_file(photos_ / "kept" / ("k" + std::to_string(i) + ".jpg"), "x");
    ASSERT_EQ(import(photos_ / "kept"), import_result(2, 0));
    // Far more than fits: every row carries 16 KB, more than SQLite's page cache holds in all.
    reader_.raw_json = "{\"pad\":\"" + std::string(16 * 1024, 'x') + "\"}";
  }
  ordered_json import(const fs::path& path) {
    return import_folder_with(shell_, *state_, path.string(), reader_.reader());
  }
  // The names start with "f", those of the first two photos with "k", so adding 400 files to
  // "kept" makes it 402 instead of overwriting any.
  void add_files(const fs::path& folder, int n) {
    fs::create_directories(folder);
    for (int i = 0; i < n; ++i) testing::write_file(folder / ("f" + std::to_string(i) + ".jpg"), "x");
  }
  int64_t rows() {
    return state_->db.with([](Db& db) {
      Statement s = db.prepare("SELECT COUNT(*) FROM photos");
      return query_row(s, [](Statement& r) { return r.get_int64(0); });
    });
  }
  int64_t kept_folder_id() {
    return state_->db.with([&](Db& db) {
      Statement s = db.prepare("SELECT id FROM folders WHERE path = ?1");
      s.bind(1, (photos_ / "kept").string());
      return query_row(s, [](Statement& r) { return r.get_int64(0); });
    });
  }
  // An import of a new folder and a rescan of a grown one both fail whole, saying why.
  void expect_runs_keep_nothing(const std::string& why) {
    // Expects one message for both runs: the given reason, then the catalog's file, then the
    // promise that nothing changed. file_ is set in open(), which must have run before.
    const std::string message = "The catalog couldn't record this: " + why + " (" + file_ +
                                "). Nothing was changed in it.";
    // 400 rows of 16 KB are about 6.4 MB, roughly ten times what the small disk holds, so the run
    // can't finish by luck.
    add_files(photos_ / "new", 400);
    EXPECT_EQ(error_message([&] { import(photos_ / "new"); }), message);
    EXPECT_EQ(rows(), 2);
    add_files(photos_ / "kept", 400);
    // Here the two old rows would be updated and 400 added. A count of 2 afterwards shows that the
    // additions were rolled back too.
    EXPECT_EQ(error_message([&] { rescan_folder_with(shell_, *state_, kept_folder_id(), reader_.reader()); }),
              message);
    EXPECT_EQ(rows(), 2);
    // Nothing is left half done: a small run still goes through.
    reader_.raw_json = "{}";
    // The files of the failed import are still on disk; only their rows were rolled back. With
    // short metadata the same 400 now fit into the same limited space.
    EXPECT_EQ(import(photos_ / "new")["imported"], 400);
  }

  testing::TempDir dir_;
  fs::path photos_ = dir_ / "photos";
  std::string file_;
  // Made in open() because the catalog's path differs between tests. Held by pointer, it can also
  // be closed before the test ends.
  std::unique_ptr<CatalogState> state_;
  FakeShell shell_;
  FakeReader reader_;
};

TEST_F(FullCatalogDiskTest, OnASmallFileSystem) {
  testing::TempDir disk;
  // Mounting needs rights that a normal user or a container may lack. The test is then skipped,
  // since that says nothing about the import.
  if (::mount("tmpfs", disk.path().c_str(), "tmpfs", 0, "size=640k") != 0) {
    GTEST_SKIP() << "a small file system can't be mounted here (" << std::strerror(errno)
                 << "); the page limit test covers the same road";
  }
  // Declared after `disk`, so it is destroyed first and the mount is gone before the folder under
  // it is deleted. MNT_DETACH lets the unmount succeed even if the catalog's file is still open
  // because the test ended early.
  struct Unmount {
    const fs::path& at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk.path()};
  open(disk / "catalog.sqlite");
  // The message names the mount point of the full file system, with links resolved, not the folder
  // as the test spelled it.
  expect_runs_keep_nothing("no space left on device at " + fs::canonical(disk.path()).string());
  // The state belongs to the fixture and would otherwise outlive this function's locals. Closing
  // the catalog here comes before the unmount, which runs on return.
  state_.reset();
}

TEST_F(FullCatalogDiskTest, AtTheCatalogsPageLimit) {
  open(dir_ / "catalog.sqlite");
  state_->db.with([](Db& db) {
    // The limit is set relative to the present size, so a larger schema doesn't change the room
    // left: 150 pages, about 600 KB at SQLite's default page size of 4 KB.
    Statement pages = db.prepare("PRAGMA page_count");
    const int64_t now = query_row(pages, [](Statement& r) { return r.get_int64(0); });
    // SQLite keeps this limit with the connection and doesn't store it in the file, so it has to
    // be set on the connection that the import will use.
    db.execute_batch("PRAGMA max_page_count = " + std::to_string(now + 150));
  });
  expect_runs_keep_nothing("it has reached the largest size it may have");
}

TEST_F(ImportTest, ReimportKeepsIdsAndImportTimeAndOnlyPendingFields) {
  fs::path a = touch(root_ / "a.jpg"), b = touch(root_ / "b.jpg");
  import(root_);
  int64_t id_a = photo_id(a), id_b = photo_id(b);
  state_.db.with([&](Db& db) {
    // A time that no import made now would write, so a row that was rewritten or replaced would
    // stand out.
    db.execute_batch("UPDATE photos SET imported_at = 5");
    db.prepare("UPDATE photos SET copyright = 'Me' WHERE id = ?1").bind(1, id_b).run();
    note_field_edit(db, id_b, "copyright", CellValue(), std::string("Me"));
  });
  // The next read gives another make for both files, so the test can tell values taken from the
  // file again from values left alone.
  reader_.make = "Cam2";
  EXPECT_EQ(import(root_), import_result(2, 0));
  EXPECT_EQ(photo_id(a), id_a);
  EXPECT_EQ(photo_id(b), id_b);
  EXPECT_EQ(count("SELECT COUNT(*) FROM photos WHERE imported_at = 5"), 2);
  // The pending copyright stays; what the user didn't change follows the file.
  EXPECT_EQ(column("SELECT make FROM photos ORDER BY path"), (std::vector<std::string>{"Cam2", "Cam2"}));
  EXPECT_EQ(column("SELECT copyright FROM photos WHERE dirty = 1"), std::vector<std::string>{"Me"});
}

// Every folder between the start and a photo gets a row, linked to the one above it, even if it
// holds no photos itself, as "sub" and "a" here. The start folder has no parent until a folder
// above it is imported.
TEST_F(ImportTest, FolderChainsAndReparenting) {
  fs::path deep = touch(root_ / "sub" / "a" / "b" / "x.jpg");
  import(root_ / "sub");
  EXPECT_EQ(parent_of(root_ / "sub"), std::nullopt);
  EXPECT_EQ(parent_of(root_ / "sub" / "a"), folder_id(root_ / "sub"));
  EXPECT_EQ(parent_of(root_ / "sub" / "a" / "b"), folder_id(root_ / "sub" / "a"));
  EXPECT_EQ(count("SELECT folder_id FROM photos"), folder_id(root_ / "sub" / "a" / "b"));

  touch(root_ / "top.png");
  import(root_.string() + "/");  // a trailing "/" changes nothing
  EXPECT_EQ(parent_of(root_), std::nullopt);
  EXPECT_EQ(parent_of(root_ / "sub"), folder_id(root_));  // the former top-level folder moved in

  import(root_ / "sub");
  // Importing the subfolder by itself again must not turn it back into a top-level folder.
  EXPECT_EQ(parent_of(root_ / "sub"), folder_id(root_));  // and stays there
  EXPECT_EQ(count("SELECT COUNT(*) FROM folders"), 4);
  // Ids follow the order of creation: the chain below "sub" came with the first import and
  // "photos", though it is the outermost, with the second.
  EXPECT_EQ(column("SELECT name FROM folders ORDER BY id"),
            (std::vector<std::string>{"sub", "a", "b", "photos"}));
}

// Given a file, the import takes that file alone: y.jpg beside it is left out, and the containing
// folder becomes a top-level one.
TEST_F(ImportTest, AFilePathImportsThatFileUnderItsOwnFolder) {
  fs::path file = touch(root_ / "a" / "x.jpg");
  touch(root_ / "a" / "y.jpg");
  EXPECT_EQ(import(file), import_result(1, 0));
  EXPECT_EQ(column("SELECT path FROM folders"), std::vector<std::string>{(root_ / "a").string()});
  EXPECT_EQ(parent_of(root_ / "a"), std::nullopt);
  EXPECT_EQ(error_message([&] { import("photos/a"); }), "The import path must be absolute: photos/a");
  EXPECT_EQ(error_message([&] { import("/"); }), "The whole disk can't be imported; choose a folder");
  // "//" is normalized to "/", so the ban on importing the whole disk can't depend on the exact
  // text "/".
  EXPECT_EQ(error_message([&] { import("//"); }), "The whole disk can't be imported; choose a folder");
}

// Two of the supported files have readable names and two have bytes that aren't UTF-8, so the
// answer is 2 imported and 2 failed. Text files, unsupported names and links below the start
// folder are in neither number: they are passed over, not failed.
TEST_F(ImportTest, WalkRules) {
  fs::path photo = touch(dir_ / "elsewhere" / "linked.jpg");
  touch(dir_ / "elsewhere" / "inside.jpg");
  fs::create_directory_symlink(dir_ / "elsewhere", root_ / "dirlink");
  fs::create_symlink(photo, root_ / "filelink.jpg");
  fs::path hidden = touch(root_ / "._IMG_0001.JPG");
  touch(root_ / "notes.txt");
  touch(root_ / ".jpg");
  touch(root_ / "x" / "raw.crx");
  fs::path bad_name = touch(root_ / "caf\xE9.jpg");        // Latin-1 bytes, not UTF-8
  // The file's own name is plain ASCII here; the folder's bytes alone make the path unusable,
  // because the catalog stores the whole path as text.
  touch(root_ / "\xFF\xFE" / "inside.jpg");                 // a folder with such a name
  fs::path kept = touch(root_ / "IMG_1.NEF");

  const fs::path bad_folder_file = root_ / "\xFF\xFE" / "inside.jpg";
  ordered_json answer = import(root_);
  EXPECT_EQ(answer["imported"], 2);
  EXPECT_EQ(answer["failed"], 2);  // imported + failed = supported files walked
  std::set<std::string> named;
  for (const auto& f : answer["failures"]) {
    EXPECT_EQ(f["reason"], "the file's name is not valid UTF-8");
    named.insert(f["path"].get<std::string>());
  }
  // JSON text must be UTF-8, so the answer can only carry a replaced form of these names. A set is
  // used since the order of the failures isn't what is tested.
  EXPECT_EQ(named, (std::set<std::string>{lossy_utf8(bad_name.string()), lossy_utf8(bad_folder_file.string())}));
  std::vector<std::string> paths = column("SELECT path FROM photos ORDER BY path");
  EXPECT_EQ(paths, (std::vector<std::string>{hidden.string(), kept.string()}));

  // Through a link, the start path is followed.
  fs::create_directory_symlink(root_, dir_ / "via");
  // The link is followed but not resolved in the stored paths, so the same two photos get further
  // rows, with "/via/" in their paths.
  EXPECT_EQ(import(dir_ / "via")["failed"], 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM photos WHERE path LIKE '%/via/%'"), 2);
}

// HEIF photos under each of their names (.heif, .hif, as cameras write them) import and read like
// HEIC ones, through the real ExifTool.
TEST_F(ImportTest, HeifAndHifPhotosImportLikeHeic) {
  testing::use_bundled_exiftool();
  // Encoded with orientation 6, a quarter turn. The catalog stores the size as shown, so 96x64
  // becomes 64x96, and still keeps the orientation.
  const Image picture = testing::solid_image(96, 64, {200, 40, 40});
  for (const char* name : {"IMG_1.heic", "IMG_2.heif", "IMG_3.HIF"}) testing::heif_enc_file(root_ / name, picture, 6);
  EXPECT_EQ(import_folder(shell_, state_, root_), import_result(3, 0));
  // One text for each row keeps the comparison short. The extension is stored in lower case, so
  // IMG_3.HIF gives "hif", while the file name keeps its capitals.
  EXPECT_EQ(column("SELECT filename || ' ' || extension || ' ' || width || 'x' || height || ' ' || orientation "
                   "FROM photos ORDER BY filename"),
            (std::vector<std::string>{"IMG_1.heic heic 64x96 6", "IMG_2.heif heif 64x96 6",
                                      "IMG_3.HIF hif 64x96 6"}));
}

// A file without a record fails alone: the others of its batch are imported, and its reader's
// reason reaches the answer unchanged. Compare a batch that throws, which undoes the whole run.
TEST_F(ImportTest, FilesWithoutARecordCountAsFailed) {
  touch(root_ / "a.jpg");
  touch(root_ / "gone.jpg");
  reader_.without_record = {"gone.jpg"};
  EXPECT_EQ(import(root_), import_result(1, 1, {{root_ / "gone.jpg", "no record"}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM photos"), 1);
}

// Reading alone isn't enough for folders: the exec bits are what let another user pass through
// them to the files inside.
constexpr fs::perms kOthersMayRead = fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec;

// ExifTool started as an unprivileged user when the tests run as root, since root may open a
// file of mode 000; it drops "-config" (the configuration file lies in root's private folder).
class ExifToolWithoutPrivileges {
 public:
  // PATH gets the new folder in front, so a program looked up as "exiftool" is the wrapper. It may
  // be set before that folder exists, because PATH is only read at a lookup. dir_ has to be
  // declared before path_env_, whose value is made from it.
  ExifToolWithoutPrivileges()
      : path_env_("PATH", (dir_.path() / "bin").string() + ":" + std::string(std::getenv("PATH"))) {
    fs::create_directories(dir_.path() / "bin");
    const fs::path wrapper = dir_.path() / "bin" / "exiftool";
    // Switches to user and group 65534 and drops extra groups only when running as root. For a
    // normal user the part is empty, since mode 000 already keeps that user out.
    const std::string run = ::geteuid() == 0
        ? "'/usr/bin/setpriv', '--reuid=65534', '--regid=65534', '--clear-groups', "
        : "";
    // The script copies its arguments in order, but drops "-config" together with the value after
    // it, then replaces itself by the real program, so output and exit status reach the caller
    // directly.
    testing::write_file(wrapper,
                        "#!/usr/bin/perl\n"
                        "my @args;\n"
                        "while (@ARGV) {\n"
                        "  my $a = shift @ARGV;\n"
                        "  if ($a eq '-config') { shift @ARGV; next; }\n"
                        "  push @args, $a;\n"
                        "}\n"
                        "exec " + run + "'/usr/bin/perl', '" + testing::bundled_exiftool().string() +
                            "', @args;\n");
    // Temporary folders are private to their owner. Without these bits the unprivileged process
    // couldn't reach the wrapper's folder; "add" keeps the owner's rights as they are.
    for (const fs::path& d : {dir_.path(), dir_.path() / "bin"}) {
      fs::permissions(d, kOthersMayRead, fs::perm_options::add);
    }
    fs::permissions(wrapper, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    BUNDLED_EXIFTOOL_PATH.reset_for_test();
  }
  // The body runs before the members are destroyed, so the bundled program is set again while the
  // wrapper still exists.
  ~ExifToolWithoutPrivileges() { testing::use_bundled_exiftool(); }

 private:
  testing::TempDir dir_;
  testing::ScopedEnv path_env_;
};

TEST_F(ImportTest, AFileExifToolCannotOpenCountsAsFailedAndKeepsItsRow) {
  ExifToolWithoutPrivileges exiftool;
  // The photos' folder and the one above it must be open to the other user too. Otherwise every
  // file would fail, not just the one the test locks.
  for (const fs::path& d : {dir_.path(), root_}) fs::permissions(d, kOthersMayRead, fs::perm_options::add);
  fs::path canon = testing::copy_fixture("Canon.jpg", root_);
  fs::path sony = testing::copy_fixture("Sony.jpg", root_);
  for (const fs::path& f : {canon, sony}) fs::permissions(f, fs::perms::others_read, fs::perm_options::add);
  EXPECT_EQ(import_folder(shell_, state_, root_), import_result(2, 0));
  const std::string row = "SELECT make || ' ' || date_taken || ' ' || iso || ' ' || dirty FROM photos "
                          "WHERE path = '" + canon.string() + "'";
  ASSERT_EQ(column(row), std::vector<std::string>{"Canon 2003:12:04 06:46:52 100 0"});

  // Owner, group and others lose all rights, but the file still exists. That is the case to tell
  // apart from a deleted file: it counts as failed, is not in removedIds, and its row keeps the
  // last values read.
  fs::permissions(canon, fs::perms::none);
  ordered_json expected = ordered_json::parse(R"({"updated":1,"removed":0,"removedIds":[],"failed":1,"skippedRoots":[]})");
  // Takes only the list of failures from an import's answer, because both answers describe a
  // failed file in the same form. It is added last, where the rescan puts it.
  expected["failures"] = import_result(0, 0, {{canon, "Error opening file"}})["failures"];
  EXPECT_EQ(rescan_folder(shell_, state_, folder_id(root_)), expected);
  EXPECT_EQ(column(row), std::vector<std::string>{"Canon 2003:12:04 06:46:52 100 0"});

  // A fresh import of the same folder: the unreadable file makes no row.
  state_.db.with([](Db& db) { db.execute_batch("DELETE FROM photos; DELETE FROM folders"); });
  EXPECT_EQ(import_folder(shell_, state_, root_), import_result(1, 1, {{canon, "Error opening file"}}));
  EXPECT_EQ(column("SELECT filename FROM photos"), std::vector<std::string>{"Sony.jpg"});
}

// Files that hold no metadata ExifTool can read: empty, cut to a few hundred bytes, or cut
// inside their header. A fresh import makes no row for them; a rescan names each with ExifTool's
// reason and leaves its row as the last real read filled it.
TEST_F(ImportTest, EmptyAndTruncatedPhotosFailByNameAndKeepTheirRows) {
  testing::use_bundled_exiftool();
  struct Damage {
    const char* fixture;
    // Zero leaves an empty file; the other sizes end inside the header, so each format gives its
    // own reason.
    size_t keep;  // bytes left
    const char* reason;
  };
  const Damage cases[] = {
      {"Canon.jpg", 0, "File is empty"},
      {"Sony.jpg", 500, "JPEG format error"},
      {"Nikon.nef", 300, "Bad IFD0 directory"},
      {"DNG.dng", 500, "Bad IFD0 directory"},
  };
  // The one file that isn't cut. It accounts for the single updated photo after the rescan and the
  // single imported one later, which shows that damaged neighbours don't hold it back.
  const fs::path intact = testing::copy_fixture("Olympus.jpg", root_);
  std::vector<fs::path> damaged;
  for (const Damage& d : cases) damaged.push_back(testing::copy_fixture(d.fixture, root_));
  // damaged[i] belongs to cases[i]: the copies are made in the order of the table, and both
  // lambdas rely on that.
  auto cut_all = [&] {
    for (size_t i = 0; i < damaged.size(); ++i) fs::resize_file(damaged[i], cases[i].keep);
  };
  auto expected_failures = [&] {
    std::vector<std::pair<fs::path, std::string>> failures;
    for (size_t i = 0; i < damaged.size(); ++i) failures.push_back({damaged[i], cases[i].reason});
    return failures;
  };
  // Sorts a copy of the list by path, so that the comparison doesn't depend on the order in which
  // failures are reported.
  auto by_path = [](ordered_json failures) {
    std::sort(failures.begin(), failures.end(), [](const auto& a, const auto& b) { return a["path"] < b["path"]; });
    return failures;
  };

  // All files are read whole first. Without these rows the rescan would have nothing to keep.
  EXPECT_EQ(import_folder(shell_, state_, root_)["failed"], 0);
  const std::string rows = "SELECT filename || ' ' || make || ' ' || COALESCE(iso, '-') || ' ' || file_size "
                           "FROM photos ORDER BY filename";
  const std::vector<std::string> before = column(rows);
  ASSERT_EQ(before.size(), damaged.size() + 1);

  cut_all();
  ordered_json rescanned = rescan_folder(shell_, state_, folder_id(root_));
  EXPECT_EQ(rescanned["updated"], 1);
  EXPECT_EQ(rescanned["failed"], damaged.size());
  EXPECT_EQ(rescanned["removedIds"], ordered_json::array());
  EXPECT_EQ(by_path(rescanned["failures"]), by_path(import_result(0, 0, expected_failures())["failures"]));
  // The row's text includes file_size, so equality also shows that the size from before the cut
  // stays, not just the metadata.
  EXPECT_EQ(column(rows), before);

  // With the rows gone, the same damaged files are new to the catalog: the import reports the same
  // failures but must make no rows for them.
  state_.db.with([](Db& db) { db.execute_batch("DELETE FROM photos; DELETE FROM folders"); });
  ordered_json imported = import_folder(shell_, state_, root_);
  EXPECT_EQ(imported["imported"], 1);
  EXPECT_EQ(imported["failed"], damaged.size());
  EXPECT_EQ(by_path(imported["failures"]), by_path(import_result(0, 0, expected_failures())["failures"]));
  EXPECT_EQ(column("SELECT filename FROM photos"), std::vector<std::string>{intact.filename().string()});
}

class RescanTest : public ImportTest {
 protected:
  // The file's name is made from the photo's id and path, so the photo has to be imported first.
  // The content doesn't matter; tests only ask whether the file still exists.
  fs::path cached_thumbnail(const fs::path& photo) {
    fs::path thumb = dir_ / "thumbnails" / thumbnail_file_name(photo_id(photo), photo.string());
    testing::write_file(thumb, "jpeg");
    return thumb;
  }
  ordered_json rescan(int64_t folder) { return rescan_folder_with(shell_, state_, folder, reader_.reader()); }
  ordered_json rescan_all() { return rescan_library_with(shell_, state_, reader_.reader()); }
};

// Two files are read (the kept and the added one) and two are gone. Each change shows in the
// answer, the rows and the cached thumbnails alike.
TEST_F(RescanTest, PrunesGoneFilesAndAddsNewOnes) {
  fs::path keep = touch(root_ / "keep.jpg");
  fs::path gone = touch(root_ / "gone.jpg");
  fs::path dirty_gone = touch(root_ / "old" / "dirty.jpg");
  import(root_);
  int64_t gone_id = photo_id(gone), dirty_id = photo_id(dirty_gone);
  fs::path gone_thumb = cached_thumbnail(gone);
  fs::path keep_thumb = cached_thumbnail(keep);
  // Marks every photo as edited: unsaved edits don't keep the row of a file that is gone.
  state_.db.with([&](Db& db) { db.execute_batch("UPDATE photos SET dirty = 1"); });
  fs::remove(gone);
  fs::remove_all(root_ / "old");
  fs::path added = touch(root_ / "new" / "added.jpg");

  ordered_json answer = rescan(folder_id(root_));
  EXPECT_EQ(answer, ordered_json::parse(R"({"updated":2,"removed":2,"removedIds":[)" + std::to_string(gone_id) +
                                       "," + std::to_string(dirty_id) + R"(],"failed":0,"skippedRoots":[],"failures":[]})"));
  EXPECT_FALSE(fs::exists(gone_thumb));
  EXPECT_TRUE(fs::exists(keep_thumb));
  EXPECT_GT(photo_id(added), 0);
  EXPECT_EQ(parent_of(root_ / "new"), folder_id(root_));
  EXPECT_GT(folder_id(root_ / "old"), 0);  // folder rows are never deleted here
}

// The stop comes after the first batch, 40 of 100. The row of the deleted file stays for now,
// which gives 40 + 1 = 41 rows; the next full run reads all 100 and prunes it, leaving 100.
TEST_F(RescanTest, AStoppedRescanKeepsWhatItReadPrunesNothingAndTheNextOneFinishes) {
  fs::path gone = touch(root_ / "gone.jpg");
  import(root_);
  const int64_t gone_id = photo_id(gone);
  fs::remove(gone);
  for (int i = 0; i < 100; ++i) touch(root_ / (std::to_string(i) + ".jpg"));
  {
    QuitAfterBatches quit(shell_, 1);
    ordered_json answer = rescan(folder_id(root_));
    EXPECT_EQ(answer, ordered_json::parse(R"({"updated":40,"removed":0,"removedIds":[],"failed":0,)"
                                          R"("skippedRoots":[],"failures":[],)"
                                          R"("stopped":"Phorvex is quitting: the rescan stopped after 40 of 100 files"})"));
    // The quit request still stands, so this run ends before it has walked any folder, hence 0 of
    // 0 rather than 0 of 100.
    EXPECT_EQ(rescan_all()["stopped"], "Phorvex is quitting: the rescan stopped after 0 of 0 files");
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM photos"), 41);
  ordered_json answer = rescan(folder_id(root_));
  EXPECT_EQ(answer["updated"], 100);
  EXPECT_EQ(answer["removedIds"], ordered_json::array({gone_id}));
  EXPECT_FALSE(answer.contains("stopped"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM photos"), 100);
}

// Three photos show three outcomes: a changed title, a changed keyword list, and a caption whose
// file later gets the very value of the edit. The first two stay pending; the third has nothing
// left to save and becomes clean.
TEST_F(RescanTest, PendingEditsStayAndLearnTheFilesValuesWhileTheRestFollowsTheFile) {
  testing::use_bundled_exiftool();
  const fs::path gps = testing::copy_fixture("GPS.jpg", root_);
  const fs::path xmp = testing::copy_fixture("XMP.jpg", root_);
  const fs::path iptc = testing::copy_fixture("IPTC.jpg", root_);
  import_folder(shell_, state_, root_);
  const int64_t gps_id = photo_id(gps), xmp_id = photo_id(xmp), iptc_id = photo_id(iptc);
  // Reads the old value before writing the new one, because the pending edit needs both. The
  // column's name is joined into the SQL, as a placeholder can only stand for a value.
  auto set_field = [&](int64_t id, const char* key, const char* column, const std::string& value) {
    state_.db.with([&](Db& db) {
      Statement old = db.prepare(std::string("SELECT ") + column + " FROM photos WHERE id = ?1");
      old.bind(1, id);
      const CellValue before = query_row(old, [](Statement& r) { return read_cell(r, 0); });
      db.prepare(std::string("UPDATE photos SET ") + column + " = ?1 WHERE id = ?2").bind(1, value).bind(2, id).run();
      note_field_edit(db, id, key, before, value);
    });
  };
  set_field(gps_id, "title", "title", "Harbour");
  set_field(iptc_id, "caption", "caption", "Edited");
  // The list before the change has to be read first here too. The list after it is read back from
  // the catalog, so the edit records what was really stored.
  state_.db.with([&](Db& db) {
    const std::vector<std::string> before = photo_keyword_names(db, xmp_id);
    write_photo_keywords(db, xmp_id, {"Mine"});
    note_keywords_edit(db, xmp_id, before, photo_keyword_names(db, xmp_id));
  });
  // Changes the file behind the catalog's back, as another program would. "-overwrite_original"
  // keeps ExifTool from leaving a backup copy next to the photo.
  auto retag = [](const fs::path& file, const std::string& assignment) {
    ASSERT_TRUE(exiftool_command_inner().arg(assignment).arg("-overwrite_original").arg(file).output().success());
  };
  retag(gps, "-EXIF:Copyright=New owner");
  retag(xmp, "-EXIF:Artist=Someone");
  retag(iptc, "-IPTC:Caption-Abstract=Edited");  // the file now says what the edit says

  EXPECT_EQ(rescan_folder(shell_, state_, folder_id(root_))["updated"], 3);
  // Puts "-" for NULL, since joining text with NULL gives NULL in SQL and would lose the whole
  // row.
  auto row = [&](int64_t id) {
    return column("SELECT COALESCE(title, '-') || ' | ' || COALESCE(caption, '-') || ' | ' || "
                  "COALESCE(copyright, '-') || ' | ' || COALESCE(artist, '-') || ' | ' || dirty "
                  "FROM photos WHERE id = " + std::to_string(id)).at(0);
  };
  EXPECT_EQ(row(gps_id), "Harbour | Communications | New owner | Ian Britton | 1");
  // A caption is read by the MWG rule: XMP.jpg's EXIF ImageDescription comes before its XMP one.
  EXPECT_EQ(row(xmp_id), "Test IPTC picture | A witty caption | Copyright 2004 Phil Harvey | Someone | 1");
  EXPECT_EQ(row(iptc_id), "Test IPTC picture | Edited | Copyright 2004 Phil Harvey | Phil Harvey | 0");
  state_.db.with([&](Db& db) {
    EXPECT_EQ(photo_keyword_names(db, xmp_id), std::vector<std::string>{"Mine"});
    EXPECT_EQ(photo_keyword_names(db, iptc_id), (std::vector<std::string>{"ExifTool", "IPTC", "Test"}));
    // The title shown is "Harbour", but the catalog also remembers what the file says now, so a
    // later comparison with the file's value has the current one.
    EXPECT_EQ(pending_file_value(db, gps_id, "title"), CellValue(std::string("Communications")));
    EXPECT_TRUE(pending_edits(db, iptc_id).empty());
  });
}

// Being gone is decided by the kind of error. A missing file, or one whose folder has become a
// file, is gone; a link loop only means that the path can't be followed, so that row stays.
TEST_F(RescanTest, OnlyFilesThatAreReallyGoneArePruned) {
  fs::path inside = touch(root_ / "b" / "x.jpg");
  fs::path beside = touch(root_ / "bc.jpg");
  fs::path looped = touch(root_ / "loop" / "y.jpg");
  import(root_);
  fs::remove(beside);
  fs::remove_all(root_ / "b");
  testing::write_file(root_ / "b", "now a file");  // x.jpg: "not a directory"
  fs::remove_all(root_ / "loop");
  fs::create_directory_symlink(root_ / "loop", root_ / "loop");  // y.jpg: a link loop, not absence
  // Taken now, because the rows, and with them the ids, disappear in the prunes below.
  const int64_t inside_id = photo_id(inside), beside_id = photo_id(beside);

  // Calls the prune step directly, without a rescan, so that no walk or read can influence what is
  // removed and the roots can be chosen freely.
  auto prune = [&](std::vector<std::string> roots) {
    return state_.db.with([&](Db& db) { return prune_missing_photos(db, roots, state_.thumbnails_dir); });
  };
  EXPECT_EQ(prune({(root_ / "b").string()}), std::vector<int64_t>{inside_id});  // /bc.jpg is not below /b
  EXPECT_EQ(prune({(root_ / "loop").string()}), std::vector<int64_t>{});
  EXPECT_EQ(prune({root_.string()}), std::vector<int64_t>{beside_id});
  // Without roots nothing may be touched: an empty list doesn't mean the whole catalog.
  EXPECT_EQ(prune({}), std::vector<int64_t>{});
  EXPECT_EQ(column("SELECT path FROM photos"), std::vector<std::string>{looped.string()});
}

// A photo whose path now holds something else keeps its row, and the rescan says which and why;
// a file that is really gone is pruned as before.
TEST_F(RescanTest, PhotosWhoseFileIsNoLongerARegularFileAreNamed) {
  const fs::path folder = touch(root_ / "folder.jpg");
  const fs::path fifo = touch(root_ / "fifo.jpg");
  const fs::path socket = touch(root_ / "socket.jpg");
  const fs::path device = touch(root_ / "device.jpg");
  const fs::path loop = touch(root_ / "loop.jpg");
  const fs::path kept = touch(root_ / "kept.jpg");
  const fs::path gone = touch(root_ / "gone.jpg");
  import(root_);
  for (const fs::path& p : {folder, fifo, socket, device, loop, gone}) fs::remove(p);
  fs::create_directory(folder);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A socket's address has room for about a hundred bytes only, so the temporary folder's path has
  // to be short enough for the bind to create exactly this file.
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Making a device file needs root, a link to an existing one doesn't. The reason speaks of a
  // device, so the target of the link is what counts.
  fs::create_symlink("/dev/null", device);
  // The link's target is its own bare name, resolved in the same folder, so following it never
  // ends.
  fs::create_symlink(loop.filename(), loop);
  const int64_t gone_id = photo_id(gone);

  ordered_json answer = rescan(folder_id(root_));
  ::close(sock);
  EXPECT_EQ(answer["updated"], 1);
  EXPECT_EQ(answer["removedIds"], ordered_json::array({gone_id}));
  EXPECT_EQ(answer["failed"], 5);
  std::map<std::string, std::string> reasons;
  // A map by path makes the comparison independent of the order in which the failures come.
  for (const auto& f : answer["failures"]) reasons[f["path"]] = f["reason"];
  const std::map<std::string, std::string> expected = {
      {folder.string(), folder.string() + " is a folder, not a file"},
      {fifo.string(), fifo.string() + " is a named pipe, not a file"},
      {socket.string(), socket.string() + " is a socket, not a file"},
      {device.string(), device.string() + " is a device, not a file"},
      {loop.string(), "the file is a symbolic link loop"},
  };
  EXPECT_EQ(reasons, expected);
  EXPECT_EQ(count("SELECT COUNT(*) FROM photos"), 6);
  EXPECT_GT(photo_id(kept), 0);
}

// A root that can't be reached says nothing about its files. It is listed in skippedRoots and its
// photos stay, whereas a file missing from a root that can be reached is pruned.
TEST_F(RescanTest, UnreachableRootsAreSkippedAndKeepTheirPhotos) {
  fs::path other = dir_ / "drive";
  touch(other / "a.jpg");
  touch(other / "sub" / "b.jpg");
  touch(root_ / "c.jpg");
  import(other);
  import(root_);
  fs::path gone = touch(root_ / "d.jpg");
  import(root_);
  fs::remove(gone);
  // Moving the folder away looks like unplugging a drive: the root itself is missing, not just its
  // files.
  fs::rename(other, dir_ / "unplugged");

  EXPECT_EQ(rescan(folder_id(other)), ordered_json::parse(R"({"updated":0,"removed":0,"removedIds":[],"failed":0,"skippedRoots":[")" +
                                                         other.string() + R"("],"failures":[]})"));
  size_t events_before = shell_.events().size();
  ordered_json answer = rescan_all();
  EXPECT_EQ(answer["updated"], 1);
  EXPECT_EQ(answer["removed"], 1);
  EXPECT_EQ(answer["skippedRoots"], ordered_json::array({other.string()}));
  // One event means one batch, for the root that is still there: c.jpg is read again, d.jpg is
  // pruned, and the missing drive isn't read at all.
  EXPECT_EQ(shell_.events().size() - events_before, 1u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM photos WHERE path LIKE '%/drive/%'"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM folders"), 3);
}

// Both photos are deleted on disk, but only the subfolder is rescanned. The row of b.jpg must
// stay, since that run never looked at its folder.
TEST_F(RescanTest, RescanningASubfolderKeepsItInPlaceAndPrunesOnlyBelowIt) {
  fs::path in_sub = touch(root_ / "sub" / "a.jpg");
  fs::path in_root = touch(root_ / "b.jpg");
  import(root_);
  const int64_t sub_id = photo_id(in_sub);
  fs::remove(in_sub);
  fs::remove(in_root);
  ordered_json answer = rescan(folder_id(root_ / "sub"));
  EXPECT_EQ(answer["removedIds"], ordered_json::array({sub_id}));
  EXPECT_EQ(parent_of(root_ / "sub"), folder_id(root_));
  EXPECT_EQ(column("SELECT path FROM photos"), std::vector<std::string>{in_root.string()});
}

// An empty library is a normal answer with zeros, an unknown folder id an error.
TEST_F(RescanTest, EdgeAnswers) {
  EXPECT_EQ(rescan_all(), ordered_json::parse(R"({"updated":0,"removed":0,"removedIds":[],"failed":0,"skippedRoots":[],"failures":[]})"));
  EXPECT_EQ(error_message([&] { rescan(99); }), "Query returned no rows");
  touch(root_ / "a.jpg");
  import(root_);
  // The count so far is the 0-based number of the next call: the import used call 0, so call 1,
  // the rescan's only batch, fails. The error must come out of the rescan, not be turned into a
  // list of failed files.
  reader_.fail_on_batch = reader_.batches.load();
  EXPECT_EQ(error_message([&] { rescan_all(); }), "failed to run exiftool: batch broke");
}

class RemoveFolderTest : public ImportTest {};

// The program's own data folder (its catalog and the thumbnails it made) is never imported, found
// by identity wherever the data home lies and whatever path reaches it, and a rescan adds nothing
// of it either, not even the thumbnails made since the import.
TEST_F(RescanTest, TheProgramsOwnDataFolderIsNeverImported) {
  struct Case {
    const char* name;
    const char* data_home;  // below HOME; empty for the default ~/.local/share
    const char* link;       // a link below HOME through which XDG_DATA_HOME names it; or empty
  };
  const Case cases[] = {
      {"default data home", "", ""},
      {"XDG_DATA_HOME in the home", "data", ""},
      {"XDG_DATA_HOME named through a link", "real-data", "data-link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScopedHome home;
    // Follows the usual rule for the data home: the folder named by XDG_DATA_HOME if the case sets
    // one, else .local/share in the home.
    const fs::path base = *c.data_home ? home.path() / c.data_home : home.path() / ".local" / "share";
    fs::create_directories(base);
    if (*c.link) {
      // The variable names the link while the walk of the home reaches the real folder. The two
      // paths differ as text, so comparing them wouldn't find the data folder.
      fs::create_directory_symlink(base, home.path() / c.link);
      ::setenv("XDG_DATA_HOME", (home.path() / c.link).c_str(), 1);
    } else if (*c.data_home) {
      ::setenv("XDG_DATA_HOME", base.c_str(), 1);
    }
    const fs::path data = base / "com.kestrane.app";
    touch(data / "catalog.sqlite");
    touch(data / "thumbnails" / "1_0123abcd.jpg");
    const fs::path photo = touch(home.path() / "Pictures" / "IMG_0001.JPG");
    // The catalog is shared by all rounds, so the rows of the round before have to go or the
    // comparisons below would include them.
    state_.db.with([](Db& db) { db.execute_batch("DELETE FROM photos; DELETE FROM folders"); });

    EXPECT_EQ(import(home.path())["imported"], 1);
    EXPECT_EQ(column("SELECT path FROM photos"), std::vector<std::string>{photo.string()});

    touch(data / "thumbnails" / "2_4567cdef.jpg");  // made while browsing, after the import
    ordered_json rescanned = rescan(folder_id(home.path()));
    EXPECT_EQ(rescanned["updated"], 1);
    EXPECT_EQ(rescanned["failed"], 0);
    EXPECT_EQ(column("SELECT path FROM photos"), std::vector<std::string>{photo.string()});

    // Started inside the data folder, or at a link to it, the walk finds nothing.
    fs::create_directory_symlink(data / "thumbnails", home.path() / "thumbs");
    // A start path is followed even if it is a link, so the rule has to hold for the start as well
    // as for folders met on the way. One of the starts is a single thumbnail file.
    for (const fs::path& start : {data, data / "thumbnails", data / "thumbnails" / "1_0123abcd.jpg",
                                  home.path() / "thumbs"}) {
      EXPECT_EQ(walk_photos(start.string()).files, std::vector<std::string>{}) << start;
    }
  }
}

TEST_F(RemoveFolderTest, RemovesTheWholeSubtreeWithItsRows) {
  fs::path a = touch(root_ / "a.jpg");
  fs::path b = touch(root_ / "one" / "b.jpg");
  fs::path c = touch(root_ / "one" / "two" / "c.jpg");
  fs::path elsewhere = touch(dir_ / "other" / "d.jpg");
  import(root_);
  import(dir_ / "other");
  // Read before the removal, and sorted, because the order of the returned ids isn't tested.
  std::vector<int64_t> ids = {photo_id(a), photo_id(b), photo_id(c)};
  std::sort(ids.begin(), ids.end());
  std::vector<fs::path> thumbs;
  // The order of this list fixes the indexes used at the end: thumbs[0] to thumbs[2] must
  // disappear and thumbs[3], of the folder that stays, must not.
  for (const fs::path& p : {a, b, c, elsewhere}) {
    thumbs.push_back(dir_ / "thumbnails" / thumbnail_file_name(photo_id(p), p.string()));
    testing::write_file(thumbs.back(), "jpeg");
  }
  state_.db.with([&](Db& db) {
    // The first keyword in an empty table gets id 1, which the links below use. They are there to
    // show that removing photos leaves no links behind.
    db.execute_batch("INSERT INTO keywords (name) VALUES ('k')");
    for (int64_t id : ids) {
      db.prepare("INSERT INTO photo_keywords (photo_id, keyword_id) VALUES (?1, 1)").bind(1, id).run();
    }
  });

  EXPECT_EQ(error_message([&] { remove_folder(state_, folder_id(root_ / "one")); }),
            "Only a top-level folder can be removed");
  EXPECT_EQ(error_message([&] { remove_folder(state_, 999); }), "Folder not found");
  // Checked after both refusals: neither a nested folder nor an unknown id may have removed
  // anything.
  EXPECT_EQ(count("SELECT COUNT(*) FROM photos"), 4);

  ordered_json removed = remove_folder(state_, folder_id(root_));
  std::vector<int64_t> got = removed.get<std::vector<int64_t>>();
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, ids);
  EXPECT_EQ(column("SELECT path FROM folders"), std::vector<std::string>{(dir_ / "other").string()});
  EXPECT_EQ(count("SELECT COUNT(*) FROM photos"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM photo_keywords"), 0);
  EXPECT_FALSE(fs::exists(thumbs[0]) || fs::exists(thumbs[1]) || fs::exists(thumbs[2]));
  EXPECT_TRUE(fs::exists(thumbs[3]));
  EXPECT_TRUE(fs::exists(a) && fs::exists(c));  // files on disk untouched
}

// The Undo of a removal imports the folder again: the photos come back with their unsaved values
// and keyword lists, pending as before; photos without edits come back clean.
TEST_F(RemoveFolderTest, UndoByImportKeepsThePhotosUnsavedEdits) {
  fs::path a = touch(root_ / "a.jpg");
  fs::path b = touch(root_ / "one" / "b.jpg");
  fs::path c = touch(root_ / "c.jpg");
  import(root_);
  const int64_t id_a = photo_id(a), id_b = photo_id(b);
  state_.db.with([&](Db& db) {
    apply_field_edit(db, id_a, "title", "Mine");
    apply_field_edit(db, id_a, "aperture", "2.8");
    apply_field_edit(db, id_b, "rating", "4");
    set_photo_keywords_inner(db, id_b, {"Kept", "also"});
  });
  // Finds the photo by its path on every call, since a removed and newly imported photo needn't
  // have the same id. quote() makes types visible: 'Mine' is text, 2.8 a number, and NULL is
  // spelled out instead of erasing the joined text.
  auto state_of = [&](const fs::path& p) {
    const int64_t id = photo_id(p);
    return state_.db.with([&](Db& db) {
      Statement row = db.prepare(
          "SELECT quote(title) || ' ' || quote(aperture) || ' ' || quote(rating) || ' ' || dirty "
          "FROM photos WHERE id = ?1");
      row.bind(1, id);
      std::string text = query_row(row, [](const Statement& r) { return r.get_text(0); });
      const PendingEdits pending = pending_edits(db, id);
      for (const std::string& field : pending.fields) text += " " + field;
      if (pending.keywords) text += " keywords";
      for (const std::string& name : photo_keyword_names(db, id)) text += " #" + name;
      return text;
    });
  };
  const std::vector<std::string> before = {state_of(a), state_of(b), state_of(c)};
  EXPECT_EQ(before[0], "'Mine' 2.8 NULL 1 aperture title");
  // Fields and keywords come sorted, not in the order of the edits; "also" stands before "Kept",
  // so capitals don't decide the order of the keywords.
  EXPECT_EQ(before[1], "NULL NULL 4 1 rating keywords #also #Kept");
  EXPECT_EQ(before[2], "NULL NULL NULL 0");

  remove_folder(state_, folder_id(root_));
  EXPECT_EQ(import(root_), import_result(3, 0));
  EXPECT_EQ((std::vector<std::string>{state_of(a), state_of(b), state_of(c)}), before);

  // Taken by that import: a removal without edits and a new import bring the files' values.
  const int64_t again_a = photo_id(a), again_b = photo_id(b);
  // Drops the pending marks before the second removal, so that there is nothing to carry over. The
  // title, rating and keywords are then gone after the new import, as the fake reader supplies
  // none of them.
  state_.db.with([&](Db& db) {
    clear_pending_edits(db, again_a);
    clear_pending_edits(db, again_b);
  });
  remove_folder(state_, folder_id(root_));
  import(root_);
  EXPECT_EQ(state_of(a), "NULL NULL NULL 0");
  EXPECT_EQ(state_of(b), "NULL NULL NULL 0");
}

// The ids run against the tree: 10 is the parent of 3, and 3 of 5. Neither ascending nor
// descending order visits each parent before its child, so one pass over the rows in id order
// would miss a folder.
TEST_F(RemoveFolderTest, SubtreeFoundWhateverTheRowOrder) {
  state_.db.with([&](Db& db) {
    db.execute_batch(
        "INSERT INTO folders (id, path, name, parent_id) VALUES (10, '/r', 'r', NULL);"
        "INSERT INTO folders (id, path, name, parent_id) VALUES (5, '/r/a/b', 'b', NULL);"
        "INSERT INTO folders (id, path, name, parent_id) VALUES (3, '/r/a', 'a', 10);"
        "UPDATE folders SET parent_id = 3 WHERE id = 5;"
        "INSERT INTO folders (id, path, name, parent_id) VALUES (20, '/empty', 'empty', NULL);");
    // The only photo lies in the deepest folder, so getting its id back shows that the search went
    // down all three levels.
    testing::add_photo(db, 5, "/r/a/b/deep.jpg");
  });
  // A folder without photos is removed as well and answers with an empty array, not with an error.
  EXPECT_EQ(remove_folder(state_, 20), ordered_json::array());
  EXPECT_EQ(remove_folder(state_, 10).size(), 1u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM folders"), 0);
}

}  // namespace
}  // namespace phorvex
