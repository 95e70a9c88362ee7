// A save writes only the file the user edited: in both write modes a photo whose file is gone,
// replaced, or changed by another program since it was read (also a change that keeps its size
// and time, in the photo or in its sidecar) is refused naming it, nothing is written for it and
// its edits stay pending; a rescan shows the other program's values with the pending edits on top.
// Photos sharing a sidecar never lose each other's values, and the program's own writes (a save
// into a shared sidecar, a rename, a restore from the Trash) leave rows that the next save accepts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "app/platform/fake_shell.h"
#include "app/platform/process_runner.h"
#include "app/src/catalog/write_mode.h"
#include "app/src/editing/disk_stamps.h"
#include "app/src/editing/field_edit.h"
#include "app/src/editing/rename_photos.h"
#include "app/src/editing/save_photos.h"
#include "app/src/import/import_folder.h"
#include "app/src/import/rescan.h"
#include "app/src/trash/restore_trashed.h"
#include "app/src/trash/trash_photos.h"
#include "app/src/editing/editing_test_support.h"
#include "tests/catalog_fixture.h"
#include "tests/exiftool_testing.h"
#include "tests/metadata_dump.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using testing::metadata_dump;
using Json = nlohmann::ordered_json;

// One case's folder, photos and catalog, in one write mode.
class Scene {
 public:
  Scene(CatalogState& state, FakeShell& shell, fs::path folder, WriteMode mode)
      : state_(state), shell_(shell), folder_(std::move(folder)), mode_(mode) {}

  bool sidecar_mode() const { return mode_ == WriteMode::kSidecar; }
  fs::path file(const std::string& name) const { return folder_ / name; }
  fs::path sidecar(const std::string& name) const { return fs::path(file(name)).replace_extension("xmp"); }
  // A path beside the folder, for what another program keeps outside it.
  fs::path outside(const std::string& name) const {
    return folder_.parent_path() / (folder_.filename().string() + "-" + name);
  }
  const fs::path& folder() const { return folder_; }

  void import() {
    Json answer = import_folder(shell_, state_, folder_.string());
    ASSERT_EQ(answer["failed"], 0) << answer.dump();
  }
  void rescan() { rescan_folder(shell_, state_, folder_id()); }
  int64_t folder_id() {
    return std::stoll(value("SELECT id FROM folders WHERE path = '" + folder_.string() + "'"));
  }
  int64_t id(const std::string& name) {
    return std::stoll(value("SELECT id FROM photos WHERE path = '" + file(name).string() + "'"));
  }
  // A column of the photo's row as text ("NULL"; "<no row>" once the row is gone).
  std::string column(const std::string& name, const std::string& col) {
    return value("SELECT " + col + " FROM photos WHERE path = '" + file(name).string() + "'");
  }
  void edit(const std::string& name, const std::string& field, const std::string& text) {
    edit_photo_field_inner(state_, id(name), field, text);
  }
  Json save(const std::vector<std::string>& names) {
    std::vector<int64_t> ids;
    for (const std::string& name : names) ids.push_back(id(name));
    return save_photos(state_, ids);
  }
  // Every file of the folder with its whole metadata dump.
  std::map<std::string, std::vector<std::string>> files() const {
    std::map<std::string, std::vector<std::string>> all;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      all[entry.path().filename().string()] = metadata_dump(entry.path());
    }
    return all;
  }

 private:
  std::string value(const std::string& sql) { return testing::sql_value(state_, sql); }

  CatalogState& state_;
  FakeShell& shell_;
  fs::path folder_;
  WriteMode mode_;
};

void exiftool(std::vector<std::string> args) {
  ExifToolCommand command = exiftool_command_inner();
  for (const std::string& a : args) command.arg(a);
  ProcessOutput out = command.output();
  ASSERT_TRUE(out.success()) << out.stderr_bytes;
}

// One tag as ExifTool prints it ("" when the file lacks it).
std::string exiftool_reads(const fs::path& file, const std::string& tag) {
  std::string out = exiftool_command_inner().arg("-s3").arg("-" + tag).arg(file.string()).output().stdout_bytes;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// One key as exiv2 prints its value ("" when the file lacks it).
std::string exiv2_reads(const fs::path& file, const std::string& key) {
  std::string out = run_process("exiv2", {"-q", "-K", key, "-Pv", file.string()}).stdout_bytes;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Another program's same-size write that puts the modification time back (to the second): into
// the file itself, or (plain "exiftool -P") into a new file in its place beside a backup.
enum class Write { kInPlace, kNewFile };
void write_keeping_size_and_time(const fs::path& file, const std::string& assignment, Write how) {
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  if (how == Write::kInPlace) {
    exiftool({"-P", "-overwrite_original_in_place", assignment, file.string()});
  } else {
    exiftool({"-P", assignment, file.string()});
  }
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  ASSERT_EQ(after.st_size, before.st_size);
  ASSERT_EQ(after.st_mtime, before.st_mtime);
  ASSERT_EQ(after.st_ino == before.st_ino, how == Write::kInPlace);
}

void run(const std::string& program, const std::vector<std::string>& args) {
  ProcessOutput out = run_process(program, args);
  ASSERT_TRUE(out.success()) << program << ": " << out.stderr_bytes;
}

// The modification time in nanoseconds.
int64_t mtime_ns(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0);
  return int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// Another program's same-size change (the title CCCC, in place) that then puts the modification
// time back to the nanosecond with "touch -r" from `reference`: only the change time tells.
void change_putting_time_back(const fs::path& file, const fs::path& reference) {
  run("touch", {reference.string()});
  run("touch", {"-r", file.string(), reference.string()});
  const int64_t before = mtime_ns(file);
  const auto size = fs::file_size(file);
  exiftool({"-overwrite_original_in_place", "-XMP-dc:Title=CCCC", file.string()});
  run("touch", {"-r", reference.string(), file.string()});
  ASSERT_EQ(mtime_ns(file), before);
  ASSERT_EQ(fs::file_size(file), size);
}

void replace_with(const fs::path& file, const std::string& fixture) {
  const fs::path incoming = fs::path(file).concat(".incoming");
  fs::copy_file(testing::fixtures_dir() / fixture, incoming);
  fs::rename(incoming, file);
}

Json failure(Scene& s, const std::string& name, const std::string& error) {
  return Json{{"photoId", s.id(name)}, {"filename", name}, {"error", error}};
}
Json answer(int updated, std::vector<Json> failures) {
  Json list = Json::array();
  for (Json& f : failures) list.push_back(std::move(f));
  return Json{{"updated", updated}, {"failures", std::move(list)}, {"warnings", Json::array()}};
}

class SaveChangedFilesTest : public ::testing::Test {
 protected:
  SaveChangedFilesTest() : state_(dir_ / "thumbnails", testing::memory_catalog()) {
    testing::use_bundled_exiftool();
    fs::create_directories(dir_ / "thumbnails");
  }

  testing::ScopedHome home_;  // the Trash
  testing::TempDir dir_;
  FakeShell shell_;
  CatalogState state_;
};

TEST_F(SaveChangedFilesTest, ASaveWritesOnlyTheFilesTheUserEdited) {
  struct Case {
    const char* name;
    std::vector<const char*> fixtures;
    // Before the import: what the folder holds beyond the fixtures.
    std::function<void(Scene&)> prepare = [](Scene&) {};
    // After the import: the user's edits, then what happens on disk before the save.
    std::function<void(Scene&)> edit;
    std::function<void(Scene&)> meanwhile = [](Scene&) {};
    std::vector<std::string> saved;
    std::function<Json(Scene&)> expected;
    // Refusals write nothing: every file keeps its whole dump and no file appears or goes.
    bool writes_nothing = false;
    // After the save and a rescan: the library, and ExifTool's and exiv2's reading.
    std::function<void(Scene&)> check;
  };
  // The user's edits of the refusal cases: a caption and a rating.
  auto caption_and_rating = [](Scene& s) {
    s.edit("Canon.jpg", "caption", "Mine");
    s.edit("Canon.jpg", "rating", "2");
  };
  // The library after a rescan shows the other program's title with the pending edits on top.
  auto shows_pending_on = [](Scene& s, const std::string& title) {
    EXPECT_EQ(s.column("Canon.jpg", "title"), title);
    EXPECT_EQ(s.column("Canon.jpg", "caption"), "Mine");
    EXPECT_EQ(s.column("Canon.jpg", "rating"), "2");
    EXPECT_EQ(s.column("Canon.jpg", "dirty"), "1");
  };
  auto refused_as_changed = [](Scene& s) {
    return answer(0, {failure(s, "Canon.jpg", photo_changed_message(s.file("Canon.jpg").string()))});
  };
  // Another program's title CCCC, in the library and in what ExifTool and exiv2 read.
  auto shows_the_other_title = [&](Scene& s) {
    shows_pending_on(s, "CCCC");
    EXPECT_EQ(exiftool_reads(s.file("Canon.jpg"), "XMP-dc:Title"), "CCCC");
    EXPECT_EQ(exiv2_reads(s.file("Canon.jpg"), "Xmp.dc.title"), "lang=\"x-default\" CCCC");
    EXPECT_EQ(exiv2_reads(s.file("Canon.jpg"), "Xmp.xmp.Rating"), "");
  };
  auto titled_photo = [](Scene& s) {
    exiftool({"-overwrite_original", "-XMP-dc:Title=AAAA", s.file("Canon.jpg").string()});
  };
  auto titled_sidecar = [](Scene& s) {
    exiftool({"-o", s.sidecar("Canon.jpg").string(), "-XMP-dc:Title=AAAA", s.file("Canon.jpg").string()});
  };

  // The edits of caption_and_rating saved: in the photo or its sidecar, read by ExifTool and
  // exiv2, and nothing pending after a rescan.
  auto saved_caption_and_rating = [](Scene& s) {
    const fs::path read_from = s.sidecar_mode() ? s.sidecar("Canon.jpg") : s.file("Canon.jpg");
    EXPECT_EQ(s.column("Canon.jpg", "caption"), "Mine");
    EXPECT_EQ(s.column("Canon.jpg", "rating"), "2");
    EXPECT_EQ(s.column("Canon.jpg", "dirty"), "0");
    EXPECT_EQ(exiftool_reads(read_from, "XMP-dc:Description"), "Mine");
    EXPECT_EQ(exiv2_reads(read_from, "Xmp.xmp.Rating"), "2");
  };
  auto saved = [](Scene&) { return answer(1, {}); };

  const Case cases[] = {
      // Changes of the change time alone: the content is what the catalog read, so the save goes.
      {.name = "a hard link made to the photo",
       .fixtures = {"Canon.jpg"},
       .prepare = titled_sidecar,
       .edit = caption_and_rating,
       .meanwhile = [](Scene& s) { fs::create_hard_link(s.file("Canon.jpg"), s.outside("link.jpg")); },
       .saved = {"Canon.jpg"},
       .expected = saved,
       .check = saved_caption_and_rating},
      {.name = "a backup made with links (cp -al)",
       .fixtures = {"Canon.jpg"},
       .prepare = titled_sidecar,
       .edit = caption_and_rating,
       .meanwhile = [](Scene& s) { run("cp", {"-al", s.folder().string(), s.outside("backup").string()}); },
       .saved = {"Canon.jpg"},
       .expected = saved,
       .check = [&](Scene& s) {
         saved_caption_and_rating(s);
         // The backup's links still hold what was there before the save.
         EXPECT_EQ(exiftool_reads(s.outside("backup") / "Canon.jpg", "XMP-dc:Description"), "");
         EXPECT_EQ(exiftool_reads(s.outside("backup") / "Canon.xmp", "XMP-dc:Title"), "AAAA");
       }},
      {.name = "chmod of the photo and its sidecar",
       .fixtures = {"Canon.jpg"},
       .prepare = titled_sidecar,
       .edit = caption_and_rating,
       .meanwhile = [](Scene& s) {
         for (const fs::path& f : {s.file("Canon.jpg"), s.sidecar("Canon.jpg")}) {
           fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
         }
       },
       .saved = {"Canon.jpg"},
       .expected = saved,
       .check = saved_caption_and_rating},
      {.name = "a Trash the catalog refused (moved away and back)",
       .fixtures = {"Canon.jpg"},
       .prepare = titled_sidecar,
       .edit = caption_and_rating,
       .meanwhile = [&](Scene& s) {
         state_.db.with([&](Db& db) {
           db.execute_batch("CREATE TEMP TRIGGER refuse BEFORE DELETE ON photos BEGIN "
                            "SELECT RAISE(ABORT, 'row is held'); END");
         });
         const Json trashed = trash_photos(state_, {s.id("Canon.jpg")});
         state_.db.with([](Db& db) { db.execute_batch("DROP TRIGGER temp.refuse"); });
         ASSERT_EQ(trashed["failures"].size(), 1u) << trashed.dump();
         ASSERT_TRUE(fs::exists(s.file("Canon.jpg")));
         ASSERT_TRUE(fs::exists(s.sidecar("Canon.jpg")));
       },
       .saved = {"Canon.jpg"},
       .expected = saved,
       .check = saved_caption_and_rating},
      {.name = "the program's own write to one of two links",
       .fixtures = {"Canon.jpg"},
       .prepare = [](Scene& s) { fs::create_hard_link(s.file("Canon.jpg"), s.file("Linked.jpg")); },
       .edit = [](Scene& s) {
         s.edit("Canon.jpg", "caption", "Mine");
         s.edit("Linked.jpg", "rating", "4");
       },
       .saved = {"Canon.jpg", "Linked.jpg"},
       .expected = [](Scene&) { return answer(2, {}); },
       .check = [](Scene& s) {
         EXPECT_EQ(s.column("Canon.jpg", "dirty"), "0");
         EXPECT_EQ(s.column("Linked.jpg", "dirty"), "0");
         const bool side = s.sidecar_mode();
         EXPECT_EQ(exiftool_reads(side ? s.sidecar("Canon.jpg") : s.file("Canon.jpg"), "XMP-dc:Description"), "Mine");
         EXPECT_EQ(exiv2_reads(side ? s.sidecar("Linked.jpg") : s.file("Linked.jpg"), "Xmp.xmp.Rating"), "4");
         // Saved again, each row's file is still the one it knows.
         s.edit("Canon.jpg", "rating", "1");
         s.edit("Linked.jpg", "caption", "Theirs");
         EXPECT_EQ(s.save({"Canon.jpg", "Linked.jpg"}).dump(), answer(2, {}).dump());
       }},
      // Another program's change that puts the modification time back to the nanosecond: only
      // the change time tells, and the content is not what the catalog read.
      {.name = "same-size change of the photo with its time put back (touch -r)",
       .fixtures = {"Canon.jpg"},
       .prepare = titled_photo,
       .edit = caption_and_rating,
       .meanwhile = [](Scene& s) { change_putting_time_back(s.file("Canon.jpg"), s.outside("reference")); },
       .saved = {"Canon.jpg"},
       .expected = refused_as_changed,
       .writes_nothing = true,
       .check = shows_the_other_title},
      {.name = "same-size change of the sidecar with its time put back (touch -r)",
       .fixtures = {"Canon.jpg"},
       .prepare = titled_sidecar,
       .edit = caption_and_rating,
       .meanwhile = [](Scene& s) { change_putting_time_back(s.sidecar("Canon.jpg"), s.outside("reference")); },
       .saved = {"Canon.jpg"},
       .expected = [](Scene& s) {
         return answer(0, {failure(s, "Canon.jpg", sidecar_changed_message(s.file("Canon.jpg").string(),
                                                                           s.sidecar("Canon.jpg").string()))});
       },
       .writes_nothing = true,
       .check = [&](Scene& s) {
         shows_pending_on(s, s.sidecar_mode() ? "CCCC" : "NULL");
         EXPECT_EQ(exiv2_reads(s.sidecar("Canon.jpg"), "Xmp.dc.title"), "lang=\"x-default\" CCCC");
       }},
      {.name = "deleted photo",
       .fixtures = {"Canon.jpg"},
       .edit = caption_and_rating,
       .meanwhile = [](Scene& s) { fs::remove(s.file("Canon.jpg")); },
       .saved = {"Canon.jpg"},
       .expected = [](Scene& s) {
         return answer(0, {failure(s, "Canon.jpg", photo_gone_message(s.file("Canon.jpg").string()))});
       },
       .writes_nothing = true,
       .check = [](Scene& s) {
         EXPECT_FALSE(fs::exists(s.sidecar("Canon.jpg")));
         EXPECT_EQ(s.column("Canon.jpg", "id"), "<no row>");
       }},
      {.name = "deleted photo with a sidecar",
       .fixtures = {"Canon.jpg"},
       .prepare = titled_sidecar,
       .edit = caption_and_rating,
       .meanwhile = [](Scene& s) { fs::remove(s.file("Canon.jpg")); },
       .saved = {"Canon.jpg"},
       .expected = [](Scene& s) {
         return answer(0, {failure(s, "Canon.jpg", photo_gone_message(s.file("Canon.jpg").string()))});
       },
       .writes_nothing = true,
       .check = [](Scene& s) {
         EXPECT_EQ(exiftool_reads(s.sidecar("Canon.jpg"), "XMP-dc:Description"), "");
         EXPECT_EQ(exiv2_reads(s.sidecar("Canon.jpg"), "Xmp.xmp.Rating"), "");
       }},
      {.name = "photo replaced by another picture",
       .fixtures = {"Canon.jpg"},
       .edit = caption_and_rating,
       .meanwhile = [](Scene& s) { replace_with(s.file("Canon.jpg"), "Nikon.jpg"); },
       .saved = {"Canon.jpg"},
       .expected = refused_as_changed,
       .writes_nothing = true,
       .check = [&](Scene& s) {
         shows_pending_on(s, "NULL");
         EXPECT_EQ(s.column("Canon.jpg", "make"), "NIKON");
         EXPECT_EQ(exiftool_reads(s.file("Canon.jpg"), "Rating"), "");
         EXPECT_EQ(exiv2_reads(s.file("Canon.jpg"), "Exif.Image.Make"), "NIKON");
       }},
      {.name = "same-size change of the photo keeping its time",
       .fixtures = {"Canon.jpg"},
       .prepare = titled_photo,
       .edit = caption_and_rating,
       .meanwhile = [](Scene& s) {
         write_keeping_size_and_time(s.file("Canon.jpg"), "-XMP-dc:Title=CCCC", Write::kInPlace);
       },
       .saved = {"Canon.jpg"},
       .expected = refused_as_changed,
       .writes_nothing = true,
       .check = shows_the_other_title},
      {.name = "same-size change of the photo into a new file keeping its time",
       .fixtures = {"Canon.jpg"},
       .prepare = titled_photo,
       .edit = caption_and_rating,
       .meanwhile = [](Scene& s) {
         write_keeping_size_and_time(s.file("Canon.jpg"), "-XMP-dc:Title=CCCC", Write::kNewFile);
       },
       .saved = {"Canon.jpg"},
       .expected = refused_as_changed,
       .writes_nothing = true,
       .check = shows_the_other_title},
      {.name = "same-size change of the sidecar keeping its time",
       .fixtures = {"Canon.jpg"},
       .prepare = titled_sidecar,
       .edit = caption_and_rating,
       .meanwhile = [](Scene& s) {
         write_keeping_size_and_time(s.sidecar("Canon.jpg"), "-XMP-dc:Title=CCCC", Write::kInPlace);
       },
       .saved = {"Canon.jpg"},
       .expected = [](Scene& s) {
         return answer(0, {failure(s, "Canon.jpg", sidecar_changed_message(s.file("Canon.jpg").string(),
                                                                           s.sidecar("Canon.jpg").string()))});
       },
       .writes_nothing = true,
       .check = [&](Scene& s) {
         // Only sidecar mode reads the sidecar.
         shows_pending_on(s, s.sidecar_mode() ? "CCCC" : "NULL");
         EXPECT_EQ(exiftool_reads(s.sidecar("Canon.jpg"), "XMP-dc:Title"), "CCCC");
         EXPECT_EQ(exiv2_reads(s.sidecar("Canon.jpg"), "Xmp.dc.title"), "lang=\"x-default\" CCCC");
         EXPECT_EQ(exiv2_reads(s.sidecar("Canon.jpg"), "Xmp.dc.description"), "");
       }},
      {.name = "a raw file and its JPEG with different titles",
       .fixtures = {"FujiFilm.jpg", "FujiFilm.raf"},
       .edit = [](Scene& s) {
         s.edit("FujiFilm.jpg", "title", "JPG title");
         s.edit("FujiFilm.raf", "title", "RAF title");
         s.edit("FujiFilm.jpg", "rating", "3");
       },
       .saved = {"FujiFilm.jpg", "FujiFilm.raf"},
       .expected = [](Scene& s) {
         if (!s.sidecar_mode()) return answer(2, {});
         const std::string shared = " shares the sidecar FujiFilm.xmp and has another value pending";
         return answer(0, {failure(s, "FujiFilm.jpg", "Title not saved: FujiFilm.raf" + shared),
                           failure(s, "FujiFilm.raf", "Title not saved: FujiFilm.jpg" + shared)});
       },
       .check = [](Scene& s) {
         // Each photo keeps its own title: pending on top of the shared sidecar, or in its file.
         EXPECT_EQ(s.column("FujiFilm.jpg", "title"), "JPG title");
         EXPECT_EQ(s.column("FujiFilm.raf", "title"), "RAF title");
         EXPECT_EQ(s.column("FujiFilm.jpg", "rating"), "3");
         if (s.sidecar_mode()) {
           EXPECT_EQ(s.column("FujiFilm.jpg", "dirty"), "1");
           EXPECT_EQ(s.column("FujiFilm.raf", "dirty"), "1");
           EXPECT_EQ(s.column("FujiFilm.raf", "rating"), "3");  // the rating still saved, for both
           const fs::path side = s.sidecar("FujiFilm.jpg");
           EXPECT_EQ(exiftool_reads(side, "XMP-dc:Title"), "");
           EXPECT_EQ(exiftool_reads(side, "XMP-xmp:Rating"), "3");
           EXPECT_EQ(exiv2_reads(side, "Xmp.dc.title"), "");
           EXPECT_EQ(exiv2_reads(side, "Xmp.xmp.Rating"), "3");
         } else {
           EXPECT_EQ(s.column("FujiFilm.jpg", "dirty"), "0");
           EXPECT_EQ(s.column("FujiFilm.raf", "dirty"), "0");
           EXPECT_FALSE(fs::exists(s.sidecar("FujiFilm.jpg")));
           EXPECT_EQ(exiftool_reads(s.file("FujiFilm.jpg"), "XMP-dc:Title"), "JPG title");
           EXPECT_EQ(exiftool_reads(s.file("FujiFilm.raf"), "XMP-dc:Title"), "RAF title");
           EXPECT_EQ(exiv2_reads(s.file("FujiFilm.jpg"), "Xmp.dc.title"), "lang=\"x-default\" JPG title");
         }
       }},
      {.name = "a save into a shared sidecar re-reads the other photo",
       .fixtures = {"FujiFilm.jpg", "FujiFilm.raf"},
       .edit = [](Scene& s) { s.edit("FujiFilm.jpg", "title", "Shared"); },
       .saved = {"FujiFilm.jpg"},
       .expected = [](Scene&) { return answer(1, {}); },
       .check = [](Scene& s) {
         // Before the rescan too (checked again after it): the other row shows what the shared
         // sidecar holds, and its next save is not refused as a change made by someone else.
         EXPECT_EQ(s.column("FujiFilm.raf", "title"), s.sidecar_mode() ? "Shared" : "NULL");
         s.edit("FujiFilm.raf", "rating", "4");
         EXPECT_EQ(s.save({"FujiFilm.raf"}).dump(), answer(1, {}).dump());
         const fs::path read_from = s.sidecar_mode() ? s.sidecar("FujiFilm.raf") : s.file("FujiFilm.raf");
         EXPECT_EQ(exiftool_reads(read_from, "XMP-xmp:Rating"), "4");
         // exiv2 reads no XMP inside a RAF file.
         if (s.sidecar_mode()) {
           EXPECT_EQ(exiv2_reads(read_from, "Xmp.xmp.Rating"), "4");
         }
         EXPECT_EQ(s.column("FujiFilm.jpg", "rating"), s.sidecar_mode() ? "4" : "NULL");
       }},
      {.name = "a rename refreshes the row's file size and time",
       .fixtures = {"Canon.jpg"},
       .edit = [](Scene&) {},
       .meanwhile = [&](Scene& s) {
         const Json outcomes = rename_photos(state_, {{s.id("Canon.jpg"), "Renamed.jpg"}});
         ASSERT_EQ(outcomes[0]["ok"], true) << outcomes.dump();
         const fs::path renamed = s.file("Renamed.jpg");
         EXPECT_EQ(s.column("Renamed.jpg", "file_size"), std::to_string(fs::file_size(renamed)));
         struct stat st {};
         ASSERT_EQ(::stat(renamed.c_str(), &st), 0);
         EXPECT_EQ(s.column("Renamed.jpg", "file_mtime"), std::to_string(st.st_mtime));
         s.edit("Renamed.jpg", "rating", "5");
       },
       .saved = {"Renamed.jpg"},
       .expected = [](Scene&) { return answer(1, {}); },
       .check = [](Scene& s) {
         const fs::path read_from = s.sidecar_mode() ? s.sidecar("Renamed.jpg") : s.file("Renamed.jpg");
         EXPECT_EQ(s.column("Renamed.jpg", "rating"), "5");
         EXPECT_EQ(s.column("Renamed.jpg", "dirty"), "0");
         EXPECT_EQ(exiftool_reads(read_from, "XMP-xmpMM:PreservedFileName"), "Canon.jpg");
         EXPECT_EQ(exiv2_reads(read_from, "Xmp.xmp.Rating"), "5");
       }},
      {.name = "a photo and its sidecar back from the Trash",
       .fixtures = {"Canon.jpg"},
       .prepare = titled_sidecar,
       .edit = [](Scene&) {},
       .meanwhile = [&](Scene& s) {
         const Json trashed = trash_photos(state_, {s.id("Canon.jpg")});
         ASSERT_EQ(trashed["failures"].size(), 0u) << trashed.dump();
         const Json restored = restore_trashed(state_, trashed["undoToken"].get<uint64_t>());
         ASSERT_EQ(restored["restoredIds"].size(), 1u) << restored.dump();
         s.edit("Canon.jpg", "rating", "5");
       },
       .saved = {"Canon.jpg"},
       .expected = [](Scene&) { return answer(1, {}); },
       .check = [](Scene& s) {
         const fs::path read_from = s.sidecar_mode() ? s.sidecar("Canon.jpg") : s.file("Canon.jpg");
         EXPECT_EQ(s.column("Canon.jpg", "rating"), "5");
         EXPECT_EQ(exiftool_reads(read_from, "XMP-xmp:Rating"), "5");
         EXPECT_EQ(exiv2_reads(read_from, "Xmp.xmp.Rating"), "5");
       }},
  };

  for (const WriteMode mode : {WriteMode::kDirect, WriteMode::kSidecar}) {
    const std::string mode_name = mode == WriteMode::kDirect ? "direct" : "sidecar";
    set_write_mode(state_, mode_name);
    int n = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(mode_name + ": " + c.name);
      const fs::path folder = dir_ / mode_name / std::to_string(++n);
      fs::create_directories(folder);
      for (const char* fixture : c.fixtures) testing::copy_fixture(fixture, folder);
      Scene s(state_, shell_, folder, mode);
      c.prepare(s);
      s.import();
      c.edit(s);
      c.meanwhile(s);
      const auto before = s.files();

      EXPECT_EQ(s.save(c.saved).dump(), c.expected(s).dump());
      if (c.writes_nothing) {
        EXPECT_EQ(s.files(), before);
      } else if (s.sidecar_mode()) {
        // Sidecar mode never writes a photo's own file.
        for (const auto& [name, dump] : s.files()) {
          if (name.ends_with(".xmp")) continue;
          EXPECT_EQ(dump, before.at(name)) << name;
        }
      }

      s.rescan();
      c.check(s);
      // Read again, a refused photo that is still there saves.
      if (c.writes_nothing && s.column(c.saved[0], "id") != "<no row>") {
        EXPECT_EQ(s.save(c.saved).dump(), answer(1, {}).dump());
      }
    }
  }
}

}  // namespace
}  // namespace phorvex
