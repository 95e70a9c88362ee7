/*
 * Runs trash_photos and restore_trashed against real files in temporary directories, with a
 * temporary home that holds the Trash. Most tests share a fixture with an in-memory catalog: they
 * create photos, trash them, then compare the JSON answer, the folder, the Trash and the rows. The
 * token returned by the trash call links it to the undo. The locking test builds its own catalog
 * file instead, because it needs a second connection to the same database.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/platform/desktop_trash.h"
#include "app/src/catalog/pending_edits.h"
#include "app/src/core/error.h"
#include "app/src/editing/field_edit.h"
#include "app/src/editing/save_photos.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/import/remove_folder.h"
#include "app/src/thumbnails/thumbnail_command.h"
#include "app/src/thumbnails/thumbnail_name.h"
#include "app/src/trash/restore_trashed.h"
#include "app/src/trash/trash_photos.h"
#include "app/src/catalog/catalog_schema.h"
#include "app/src/editing/editing_test_support.h"
#include "tests/pending_testing.h"
#include "tests/catalog_fixture.h"
#include "tests/exiftool_testing.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace phorvex {
namespace {

using testing::add_folder;
using testing::add_photo;
using testing::error_message;
using testing::read_file;
using testing::ScopedHome;
using testing::TempDir;
using testing::write_file;

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  // A directory that doesn't exist gives an empty set instead of an exception, so a Trash that was
  // never created or was removed reads as empty.
  for (const auto& entry : fs::directory_iterator(dir, ec)) names.insert(entry.path().filename().string());
  return names;
}

// Gives each test a fresh home, library folder, thumbnail folder and catalog, so ids, tokens and
// Trash contents don't carry over from one test to the next.
class TrashCommandsTest : public ::testing::Test {
 protected:
  TrashCommandsTest()
      : state_(std::make_unique<CatalogState>(thumbs_.path(), testing::memory_catalog())) {
    // Runs in the body because it needs the finished state: the folder row must exist before a
    // photo can be added under it.
    folder_id_ = state_->db.with([&](Db& db) { return add_folder(db, lib_.path().string()); });
  }

  template <typename F>
  decltype(auto) with_db(F&& f) {
    return state_->db.with(std::forward<F>(f));
  }

  fs::path file(const std::string& name) const { return lib_ / name; }

  // A file in the library folder with a catalog row.
  int64_t photo(const std::string& name) {
    // The content names the file, so a test can tell a file that came back from another one
    // written at the same path.
    write_file(file(name), "photo " + name);
    return with_db([&](Db& db) { return add_photo(db, folder_id_, file(name).string()); });
  }

  bool has_row(int64_t id) {
    return with_db([&](Db& db) {
      return db.prepare("SELECT 1 FROM photos WHERE id = ?1").bind(1, id).step();
    });
  }

  // Every column of the row as "typeof:quote" texts, read independently of the code under test.
  std::vector<std::string> row_dump(int64_t id) {
    return with_db([&](Db& db) {
      std::vector<std::string> columns;
      // The column list is read from the table itself, so a column added to the schema later is
      // compared without a change here.
      Statement info = db.prepare("SELECT name FROM pragma_table_info('photos') ORDER BY cid");
      while (info.step()) columns.push_back(info.get_text(0));
      std::string sql = "SELECT ";
      for (size_t i = 0; i < columns.size(); ++i) {
        // Joins all columns into one text: a NULL gives `null:NULL` and the title Title gives
        // `text:'Title'`. quote() turns NULL into the word NULL, which matters because a real NULL
        // would make the whole concatenation NULL.
        sql += (i ? " || '|' || " : "") + std::string("typeof(") + columns[i] + ") || ':' || quote(" +
               columns[i] + ")";
      }
      Statement row = db.prepare(sql + " FROM photos WHERE id = ?1");
      row.bind(1, id);
      std::vector<std::string> dump;
      // The result holds one text for an existing row and is empty for a missing one, so a lost
      // row can't compare equal to a saved dump.
      if (row.step()) dump.push_back(row.get_text(0));
      return dump;
    });
  }

  std::vector<int64_t> keyword_links(int64_t id) {
    return with_db([&](Db& db) {
      // Sorted by keyword, so lists taken before and after an undo compare equal even if the links
      // were inserted again in another order.
      Statement stmt =
          db.prepare("SELECT keyword_id FROM photo_keywords WHERE photo_id = ?1 ORDER BY keyword_id");
      stmt.bind(1, id);
      return query_all(stmt, [](Statement& r) { return r.get_int64(0); });
    });
  }

  // The Trash below the temporary home: `files` holds the items and `info` holds one record for
  // each of them.
  fs::path trash_dir() const { return home_.path() / ".local/share/Trash"; }

  // Members are built in this order, and the state comes after the directories because its
  // constructor call uses the thumbnail path. On destruction the state therefore goes before the
  // directories do.
  ScopedHome home_;
  TempDir lib_;
  TempDir thumbs_;
  std::unique_ptr<CatalogState> state_;
  int64_t folder_id_ = 0;
};

// Keeps the order of the JSON list, so comparisons with it also check the order in which photos
// were handled.
std::vector<int64_t> ids_of(const ordered_json& list) { return list.get<std::vector<int64_t>>(); }

// Which companions leave with a photo: the files of the folder, the photos (by name) trashed in
// one call, the photos whose own move fails; what stays in the folder afterwards.
TEST_F(TrashCommandsTest, SidecarLeavesOnlyWhenNoFileStillClaimsIt) {
  struct Case {
    const char* what;
    std::vector<std::string> photos;  // files with catalog rows
    std::vector<std::string> others;  // files without rows
    std::vector<std::string> trash;   // in call order
    std::set<std::string> failing;    // photo moves that fail
    std::set<std::string> stays;      // the folder afterwards
  };
  const Case cases[] = {
      {"the JPG stays and claims the sidecar", {"IMG_1.CR2", "IMG_1.JPG"}, {"IMG_1.xmp"},
       {"IMG_1.CR2"}, {}, {"IMG_1.JPG", "IMG_1.xmp"}},
      {"both in one call: the sidecar goes with the last", {"IMG_1.CR2", "IMG_1.JPG"}, {"IMG_1.xmp"},
       {"IMG_1.CR2", "IMG_1.JPG"}, {}, {}},
      {"a backup makes no claim", {"IMG_1.CR2"}, {"IMG_1.xmp", "IMG_1.CR2_original"},
       {"IMG_1.CR2"}, {}, {}},
      {"letter case counts", {"IMG_1.CR2"}, {"IMG_1.xmp", "img_1.jpg"}, {"IMG_1.CR2"}, {},
       {"img_1.jpg"}},
      {"no extension", {"scan"}, {"scan.xmp", "scan_original"}, {"scan"}, {}, {}},
      {"the JPG fails to move and keeps its claim", {"IMG_1.CR2", "IMG_1.JPG"}, {"IMG_1.xmp"},
       {"IMG_1.CR2", "IMG_1.JPG"}, {"IMG_1.JPG"}, {"IMG_1.JPG", "IMG_1.xmp"}},
      {"the failing JPG comes first", {"IMG_1.CR2", "IMG_1.JPG"}, {"IMG_1.xmp"},
       {"IMG_1.JPG", "IMG_1.CR2"}, {"IMG_1.JPG"}, {"IMG_1.JPG", "IMG_1.xmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture, so the folder and the photo rows are emptied first. The Trash
    // is not, which is why the checks below look only at the folder, the rows and the answer.
    for (const auto& entry : fs::directory_iterator(lib_.path())) fs::remove_all(entry.path());
    with_db([](Db& db) { db.execute_batch("DELETE FROM photos"); });
    std::map<std::string, int64_t> ids;
    for (const std::string& name : c.photos) ids[name] = photo(name);
    for (const std::string& name : c.others) write_file(file(name), name);
    std::vector<int64_t> call_ids;
    // at() throws for a name that has no row, so a mistyped case fails instead of trashing id 0.
    for (const std::string& name : c.trash) call_ids.push_back(ids.at(name));

    std::set<std::string> failing;
    // The case table holds bare names while the mover is given full paths, hence this second set.
    for (const std::string& name : c.failing) failing.insert(file(name).string());
    // The third argument stands in for the function that moves one file. It throws for the chosen
    // photos and does a real move for the others. When IMG_1.JPG fails first and IMG_1.CR2 then
    // leaves, the JPG is still in the folder, so IMG_1.xmp must stay.
    ordered_json result = trash_photos(*state_, call_ids, [&](const std::string& path) {
      if (failing.count(path)) throw Error("locked");
      return move_to_trash(path);
    });

    EXPECT_EQ(names_in(lib_.path()), c.stays);
    for (const std::string& name : c.trash) {
      // A row must survive exactly when its photo's move failed: gone with the file, kept with the
      // file.
      EXPECT_EQ(has_row(ids.at(name)), c.failing.count(name) == 1) << name;
    }
    EXPECT_EQ(result["failures"].size(), c.failing.size());
    for (const auto& failure : result["failures"]) {
      EXPECT_TRUE(c.failing.count(failure["filename"].get<std::string>()));
      EXPECT_EQ(failure["reason"], "locked");
    }
  }
}

// Three photos with sidecars, backups and keywords, one dirty with a NULL lens and a text title:
// after trash and restore every row is equal column by column, types included.
TEST_F(TrashCommandsTest, TrashThenRestorePutsEverythingBack) {
  // A real image, because a thumbnail is made from this photo below; the other two are never
  // decoded and can be plain text.
  fs::copy_file(testing::fixtures_dir() / "Canon.jpg", file("a.jpg"));
  int64_t a = with_db([&](Db& db) { return add_photo(db, folder_id_, file("a.jpg").string()); });
  int64_t b = photo("b.cr2");
  int64_t c = photo("c.tif");
  const std::vector<std::string> companions = {"a.xmp", "a.jpg_original", "b.xmp",
                                               "b.cr2_original", "c.xmp"};
  for (const std::string& name : companions) write_file(file(name), name);
  with_db([&](Db& db) {
    // Puts different storage classes in the rows: text, an integer, a real number, an empty string
    // and a NULL. The empty `place` and the NULL `lens` would look alike to a comparison that
    // ignored types.
    db.execute_batch(
        "INSERT INTO keywords (name) VALUES ('Paris'), ('night');"
        "UPDATE photos SET lens = 'EF 50mm', iso = 400, aperture = 1.8, place = '' WHERE id = " +
        std::to_string(a) + ";" + "UPDATE photos SET dirty = 1, lens = NULL, title = 'Title' WHERE id = " +
        std::to_string(b) + ";");
    // The SELECT adds one link per keyword, so a and b get two links each. The third photo gets
    // none, which covers restoring an empty list.
    for (int64_t id : {a, b}) {
      db.prepare("INSERT INTO photo_keywords (photo_id, keyword_id) SELECT ?1, id FROM keywords")
          .bind(1, id)
          .run();
    }
  });
  const std::string first_thumb = testing::settle(get_thumbnail(*state_, a)).get<std::string>();
  // The thumbnail has to exist now, or the check that trashing deletes it would pass without
  // proving anything.
  ASSERT_TRUE(fs::exists(first_thumb));
  std::map<int64_t, std::vector<std::string>> rows;
  std::map<int64_t, std::vector<int64_t>> links;
  for (int64_t id : {a, b, c}) {
    rows[id] = row_dump(id);
    links[id] = keyword_links(id);
  }
  const std::set<std::string> all_files = names_in(lib_.path());

  // The ids are passed out of numeric order on purpose: the answers of both the trash call and the
  // undo must follow the order of the call.
  ordered_json trashed = trash_photos(*state_, {b, a, c});
  EXPECT_EQ(trashed.dump(), "{\"trashedIds\":[" + std::to_string(b) + "," + std::to_string(a) + "," +
                                std::to_string(c) + "],\"failures\":[],\"undoToken\":1}");
  EXPECT_TRUE(names_in(lib_.path()).empty());
  EXPECT_FALSE(fs::exists(first_thumb));
  // Three photos and five companions make eight items. Only the count is compared, not the names
  // the items have in the Trash.
  EXPECT_EQ(names_in(trash_dir() / "files").size(), all_files.size());
  for (int64_t id : {a, b, c}) {
    EXPECT_FALSE(has_row(id));
    EXPECT_TRUE(keyword_links(id).empty());
  }

  ordered_json restored = restore_trashed(*state_, 1);
  EXPECT_EQ(restored.dump(), "{\"restoredIds\":[" + std::to_string(b) + "," + std::to_string(a) +
                                 "," + std::to_string(c) + "],\"needsRescan\":0,\"failures\":[]}");
  EXPECT_EQ(names_in(lib_.path()), all_files);
  EXPECT_EQ(read_file(file("b.xmp")), "b.xmp");
  EXPECT_TRUE(names_in(trash_dir() / "files").empty());
  // An undo has to remove the info records too, or the Trash would go on listing items it no
  // longer holds.
  EXPECT_TRUE(names_in(trash_dir() / "info").empty());
  for (int64_t id : {a, b, c}) {
    EXPECT_EQ(row_dump(id), rows[id]) << id;
    EXPECT_EQ(keyword_links(id), links[id]) << id;
  }
  // Shows that the compared dumps really contain a NULL and a text value, so the equality above
  // did test the types.
  EXPECT_NE(rows[b][0].find("null:NULL"), std::string::npos);
  EXPECT_NE(rows[b][0].find("text:'Title'"), std::string::npos);
  // The thumbnail was deleted with the row, and asking again gives the same path, because its name
  // is made from the photo's id and path and both are back.
  EXPECT_EQ(testing::settle(get_thumbnail(*state_, a)).get<std::string>(), first_thumb);
  EXPECT_EQ(fs::path(first_thumb).filename(), thumbnail_file_name(a, file("a.jpg").string()));
}

// The pending record goes to the Trash with the row: a title cleared before the trip is still a
// pending clear after Undo, and the save removes it from the file.
TEST_F(TrashCommandsTest, APendingClearSurvivesTrashAndUndo) {
  testing::use_bundled_exiftool();
  fs::copy_file(testing::fixtures_dir() / "Canon.jpg", file("t.jpg"));
  // Writes the title into the file first, so the save at the end has something to remove.
  ASSERT_TRUE(exiftool_command_inner().arg("-overwrite_original").arg("-XMP-dc:Title=Old title")
                  .arg(file("t.jpg").string()).output().success());
  int64_t id = with_db([&](Db& db) {
    int64_t photo = add_photo(db, folder_id_, file("t.jpg").string());
    // Brings the row in line with the file without going through an edit, so the clear that
    // follows is the only pending change.
    db.prepare("UPDATE photos SET title = 'Old title' WHERE id = ?1").bind(1, photo).run();
    apply_field_edit(db, photo, "title", "");
    return photo;
  });
  ordered_json trashed = trash_photos(*state_, {id});
  restore_trashed(*state_, trashed["undoToken"].get<uint64_t>());
  // An empty title in the row alone would not say that the file still needs changing; the pending
  // record does, so it has to return with the row.
  EXPECT_EQ(with_db([&](Db& db) { return pending_edits(db, id).fields; }),
            std::set<std::string>{"title"});

  with_db([&](Db& db) { return save_photos_inner(db, {id}, WriteMode::kDirect); });
  // With -s3 exiftool prints bare values only, so empty output means the file has no title left.
  ProcessOutput title =
      exiftool_command_inner().arg("-s3").arg("-XMP-dc:Title").arg(file("t.jpg").string()).output();
  EXPECT_EQ(title.stdout_bytes, "");
  // A successful save also uses up the pending record; otherwise the photo would still count as
  // having unsaved edits.
  EXPECT_TRUE(with_db([&](Db& db) { return pending_edits(db, id).empty(); }));
}

// Two ways an undo falls short: a path taken by a new file, and a photo whose folder has left the
// catalog.
TEST_F(TrashCommandsTest, RestoreReportsWhatCouldNotComeBack) {
  int64_t blocked = photo("blocked.jpg");
  write_file(file("blocked.xmp"), "sidecar");
  int64_t orphan = photo("orphan.jpg");

  ordered_json trashed = trash_photos(*state_, {blocked, orphan});
  ASSERT_EQ(ids_of(trashed["trashedIds"]), (std::vector<int64_t>{blocked, orphan}));
  // Takes the former path of blocked.jpg while the photo is in the Trash; the undo must not
  // overwrite it.
  write_file(file("blocked.jpg"), "a new file");
  remove_folder(*state_, folder_id_);

  ordered_json restored = restore_trashed(*state_, trashed["undoToken"].get<uint64_t>());
  // Only the blocked photo is a failure. The orphan's file does come back, but without its folder
  // it isn't listed as restored and is counted in needsRescan instead.
  EXPECT_EQ(restored.dump(),
            "{\"restoredIds\":[],\"needsRescan\":1,\"failures\":[{\"photoId\":" + std::to_string(blocked) +
                ",\"filename\":\"blocked.jpg\","
            "\"reason\":\"a file with that name is already there\"}]}");
  EXPECT_EQ(read_file(file("blocked.jpg")), "a new file");
  EXPECT_EQ(read_file(file("blocked.xmp")), "sidecar");  // its own former path was free
  EXPECT_EQ(read_file(file("orphan.jpg")), "photo orphan.jpg");
  // The photo that couldn't return stays in the Trash, and nothing else does.
  EXPECT_EQ(names_in(trash_dir() / "files"), std::set<std::string>{"blocked.jpg"});
}

TEST_F(TrashCommandsTest, RestoreAfterTheTrashWasEmptiedGivesTheSystemsText) {
  int64_t id = photo("x.jpg");
  ordered_json trashed = trash_photos(*state_, {id});
  // Removes the whole Trash behind the catalog's back, as emptying it in a file manager would. The
  // batch is still stored, so the undo starts and fails on the missing file.
  fs::remove_all(trash_dir());
  ordered_json restored = restore_trashed(*state_, trashed["undoToken"].get<uint64_t>());
  EXPECT_EQ(restored.dump(),
            "{\"restoredIds\":[],\"needsRescan\":0,\"failures\":[{\"photoId\":" + std::to_string(id) +
                ",\"filename\":\"x.jpg\","
            "\"reason\":\"No such file or directory\"}]}");
  // The row must not be made again when the file can't come back, or the catalog would list a
  // photo that isn't on disk.
  EXPECT_FALSE(has_row(id));
}

TEST_F(TrashCommandsTest, TokensWorkOnceAndOnlyForTheLast20Batches) {
  // Calls that trash nothing take no token.
  EXPECT_EQ(trash_photos(*state_, {}).dump(), R"({"trashedIds":[],"failures":[],"undoToken":null})");
  std::vector<int64_t> ids;
  for (int i = 1; i <= 21; ++i) ids.push_back(photo("p" + std::to_string(i) + ".jpg"));
  // An id without a row trashes nothing, so it uses up no token either and the first real batch
  // below still gets 1.
  EXPECT_EQ(trash_photos(*state_, {12345})["undoToken"], nullptr);
  for (int i = 1; i <= 21; ++i) {
    // The 21st call pushes out token 1, which leaves tokens 2 to 21 in the store.
    EXPECT_EQ(trash_photos(*state_, {ids[i - 1]})["undoToken"], i);
  }
  EXPECT_EQ(restore_trashed(*state_, 21)["restoredIds"].size(), 1u);
  // Each token is unusable for its own reason: 0, 22 and 99999 were never issued, 1 was pushed out
  // and 21 has just been taken.
  for (uint64_t token : {uint64_t{0}, uint64_t{1}, uint64_t{21}, uint64_t{22}, uint64_t{99999}}) {
    EXPECT_EQ(error_message([&] { restore_trashed(*state_, token); }), kNothingToUndoMessage)
        << token;
  }
  // Token 2 is the oldest batch kept and still works, which shows that exactly one batch was
  // dropped. It belongs to the second photo, at index 1.
  EXPECT_EQ(ids_of(restore_trashed(*state_, 2)["restoredIds"]), std::vector<int64_t>{ids[1]});
}

// A repeated id is handled once; a photo whose row can't be deleted gets its files back and is
// reported, and the call goes on and stores what it moved.
TEST_F(TrashCommandsTest, RepeatsAndFailingDeletesDoNotFailTheCall) {
  int64_t a = photo("a.jpg");
  int64_t stuck = photo("stuck.jpg");
  write_file(file("stuck.xmp"), "sidecar");
  int64_t c = photo("c.jpg");
  with_db([&](Db& db) {
    // The trigger makes SQLite refuse to delete this one row, and its message must come out as the
    // reason in the answer. The row is deleted after the files have moved, so the call has to
    // bring them back.
    db.execute_batch("CREATE TEMP TRIGGER refuse BEFORE DELETE ON photos WHEN OLD.id = " +
                     std::to_string(stuck) + " BEGIN SELECT RAISE(ABORT, 'row is held'); END");
  });

  ordered_json result = trash_photos(*state_, {a, a, stuck, c, stuck});
  EXPECT_EQ(result.dump(), "{\"trashedIds\":[" + std::to_string(a) + "," + std::to_string(c) +
                               "],\"failures\":[{\"photoId\":" + std::to_string(stuck) +
                               ",\"filename\":\"stuck.jpg\",\"reason\":\"row is "
                               "held\"}],\"undoToken\":1}");
  // The sidecar has to return along with its photo, not just the photo file.
  EXPECT_EQ(names_in(lib_.path()), (std::set<std::string>{"stuck.jpg", "stuck.xmp"}));
  EXPECT_TRUE(has_row(stuck));
  // One record each for a.jpg and c.jpg: the repeated id added none, and those of the photo that
  // was put back are gone.
  EXPECT_TRUE(names_in(trash_dir() / "info").size() == 2);

  with_db([](Db& db) { db.execute_batch("DROP TRIGGER refuse"); });
  // The batch holds only what stayed in the Trash, so the undo brings back a and c and doesn't
  // touch the stuck photo.
  EXPECT_EQ(ids_of(restore_trashed(*state_, 1)["restoredIds"]), (std::vector<int64_t>{a, c}));
}

// A photo whose keyword links can't be read is reported with the database's text and nothing of
// it moves.
TEST_F(TrashCommandsTest, UnreadableSnapshotLeavesThePhotoInPlace) {
  int64_t id = photo("a.jpg");
  write_file(file("a.xmp"), "sidecar");
  // Renaming the table makes the query for keyword links fail while the photo's row can still be
  // read, so the answer can name the file.
  with_db([](Db& db) { db.execute_batch("ALTER TABLE photo_keywords RENAME TO held_links"); });
  EXPECT_EQ(trash_photos(*state_, {id}).dump(),
            R"({"trashedIds":[],"failures":[{"photoId":)" + std::to_string(id) +
                R"(,"filename":"a.jpg","reason":"no such table: )"
            R"(photo_keywords"}],"undoToken":null})");
  // The snapshot is taken before the first move, so a failure there leaves photo and sidecar where
  // they are.
  EXPECT_EQ(names_in(lib_.path()), (std::set<std::string>{"a.jpg", "a.xmp"}));
  EXPECT_TRUE(has_row(id));
}

// An id without a row fails with "Photo not found" in its place among the others, naming the id
// (there is no file to name); a photo trashed already fails the same way.
TEST_F(TrashCommandsTest, UnknownIdsFailWithPhotoNotFound) {
  int64_t a = photo("a.jpg");
  int64_t b = photo("b.jpg");
  EXPECT_EQ(trash_photos(*state_, {a, 4242, b}).dump(),
            "{\"trashedIds\":[" + std::to_string(a) + "," + std::to_string(b) +
                "],\"failures\":[{\"photoId\":4242,\"filename\":\"\",\"reason\":\"Photo not found\"}],"
                "\"undoToken\":1}");
  // The first call removed the row, so this id is now as unknown as 4242 and no file name can be
  // given.
  EXPECT_EQ(trash_photos(*state_, {a}).dump(),
            R"({"trashedIds":[],"failures":[{"photoId":)" + std::to_string(a) +
                R"(,"filename":"","reason":"Photo not found"}],"undoToken":null})");
}

// Another program holding the catalog: each photo fails with a sentence saying so, and nothing
// moves, whether the program only writes (the moves can't be recorded) or holds it whole (not
// even the photos can be read). An undo meanwhile leaves the photos in the Trash and can be tried
// again once the catalog is free.
TEST(TrashLockedCatalogTest, EachPhotoFailsAndNothingMoves) {
  ScopedHome home;
  TempDir lib;
  // A catalog on disk, since a second connection can't open or lock an in-memory one.
  const std::string catalog = (home.path() / "catalog.sqlite").string();
  CatalogState state(home.path() / "thumbnails", open_catalog(catalog));
  std::vector<int64_t> ids;
  state.db.with([&](Db& db) {
    run_schema(db);
    run_column_migrations(db);
    // A short wait for the lock, in milliseconds, so each refused statement gives up quickly and
    // the test stays fast.
    db.set_busy_timeout(20);
    const int64_t folder = add_folder(db, lib.path().string());
    for (const std::string name : {"a.jpg", "b.jpg"}) {
      write_file(lib / name, name);
      ids.push_back(add_photo(db, folder, (lib / name).string()));
    }
  });
  // With a sidecar present, the folder check also notices a companion that left without its photo.
  write_file(lib / "a.xmp", "sidecar");
  const std::set<std::string> all_files = names_in(lib.path());
  Db other = Db::open(catalog);
  // Each failure names the photo's id, and its file when the catalog could still be read.
  const auto failures = [&](const std::string& a, const std::string& b) {
    const std::string reason = kCatalogInUseReason;
    return ordered_json::array({ordered_json{{"photoId", ids[0]}, {"filename", a}, {"reason", reason}},
                                ordered_json{{"photoId", ids[1]}, {"filename", b}, {"reason", reason}}})
        .dump();
  };
  const struct {
    const char* lock;
    std::string failures;
  } cases[] = {
      {"BEGIN IMMEDIATE", failures("a.jpg", "b.jpg")},
      {"BEGIN EXCLUSIVE", failures("", "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lock);
    other.execute_batch(c.lock);
    EXPECT_EQ(trash_photos(state, ids).dump(),
              std::string(R"({"trashedIds":[],"failures":)") + c.failures + R"(,"undoToken":null})");
    // The lock is released before the count below, which would otherwise be refused as well.
    other.execute_batch("ROLLBACK");
    EXPECT_EQ(names_in(lib.path()), all_files);
    EXPECT_EQ(testing::sql_value(state, "SELECT COUNT(*) FROM photos"), "2");
  }

  // The refused calls took no token, so this batch gets 1, the number both undo calls below use.
  const ordered_json trashed = trash_photos(state, ids);
  ASSERT_EQ(trashed["trashedIds"], ordered_json(ids));
  other.execute_batch("BEGIN IMMEDIATE");
  // The rows are gone by now, yet the failures still name the files. The batch goes back into the
  // store under its own token, which lets the second undo find it.
  EXPECT_EQ(restore_trashed(state, 1).dump(),
            R"({"restoredIds":[],"needsRescan":0,"failures":)" + failures("a.jpg", "b.jpg") + "}");
  EXPECT_TRUE(names_in(lib.path()).empty());
  other.execute_batch("ROLLBACK");
  EXPECT_EQ(restore_trashed(state, 1)["restoredIds"], ordered_json(ids));
  EXPECT_EQ(names_in(lib.path()), all_files);
}

TEST_F(TrashCommandsTest, PoisonedLocksFailTheCommands) {
  // After this the commands must throw rather than answer with a list of failures. Neither photo 1
  // nor token 1 exists, so the message also shows that the lock is checked before either is looked
  // up.
  testing::poison_catalog_lock(*state_);
  EXPECT_EQ(error_message([&] { trash_photos(*state_, {1}); }), kPoisonedLockMessage);
  EXPECT_EQ(error_message([&] { restore_trashed(*state_, 1); }), kPoisonedLockMessage);
}

}  // namespace
}  // namespace phorvex
