// Sidecar mode end to end: what a save puts into a photo's sidecar is what imports, rescans and
// the next saves find there, also when the sidecar's name differs from the expected one in case.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "app/platform/fake_shell.h"
#include "app/src/editing/editing_test_support.h"
#include "app/src/editing/field_edit.h"
#include "app/src/editing/save_photos.h"
#include "app/src/import/import_folder.h"
#include "app/src/import/remove_folder.h"
#include "app/src/import/rescan.h"
#include "app/src/catalog/photo.h"
#include "app/src/keywords/keywords.h"
#include "tests/exiftool_testing.h"
#include "tests/metadata_dump.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using testing::dump_changes;
using testing::metadata_dump;
using testing::sql_value;
using Lines = std::vector<std::string>;

// Dump lines with their column padding taken out: "+ [XMP-xmp] Rating : 3".
Lines unpadded(const Lines& lines) {
  // A space is dropped only when the last kept character is also a space, so "Rating     : 3"
  // becomes "Rating : 3". Leading or trailing runs shrink to one space rather than vanish, and
  // runs inside a value shrink too.
  Lines out;
  for (const std::string& line : lines) {
    std::string text;
    for (char c : line) {
      if (c != ' ' || text.empty() || text.back() != ' ') text.push_back(c);
    }
    out.push_back(text);
  }
  return out;
}

// What changed in `file` since `before` was taken.
Lines changes_since(const Lines& before, const fs::path& file) {
  // Padding is taken out after the comparison, so `before` must be a raw metadata_dump, not lines
  // already passed through unpadded.
  return unpadded(dump_changes(before, metadata_dump(file)));
}

// GoogleTest builds a new fixture object for each test, so catalog, shell and photo folder are
// never shared between tests. The helpers address photos by bare file name, which works because
// each test imports the single flat folder root_.
class SidecarModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_bundled_exiftool();
    fs::create_directories(root_);
  }

  void import() { import_folder(shell_, *state_, root_.string()); }
  // Looked up anew at each call rather than kept, because removing and importing the folder again
  // may give it another id. std::stoll throws if the query yields no number.
  int64_t folder() {
    return std::stoll(sql_value(*state_, "SELECT id FROM folders WHERE path = '" + root_.string() + "'"));
  }
  int64_t photo(const std::string& name) {
    return std::stoll(sql_value(*state_, "SELECT id FROM photos WHERE filename = '" + name + "'"));
  }
  // `col` is pasted into the SELECT as it stands, and the value comes back as text, so numbers are
  // compared as strings such as "3".
  std::string column(const std::string& name, const std::string& col) {
    return sql_value(*state_, "SELECT " + col + " FROM photos WHERE filename = '" + name + "'");
  }
  void edit(const std::string& name, const std::string& key, const std::string& value) {
    const int64_t id = photo(name);
    state_->db.with([&](Db& db) { apply_field_edit(db, id, key, value); });
  }
  // The exact JSON demands one updated photo and no failures or warnings. A failed ASSERT_EQ here
  // leaves only this helper: the test is marked failed but carries on.
  void save(const std::string& name) {
    const int64_t id = photo(name);
    SaveResult result = state_->db.with([&](Db& db) { return save_photos_inner(db, {id}, WriteMode::kSidecar); });
    ASSERT_EQ(result.to_json().dump(), R"({"updated":1,"failures":[],"warnings":[]})");
  }
  std::set<std::string> listing() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_)) names.insert(entry.path().filename().string());
    return names;
  }

  // dir_ must stay declared before root_, whose initializer reads it. Members are destroyed in
  // reverse order, so the shell and catalog go before the temporary folder.
  testing::TempDir dir_;
  fs::path root_ = dir_ / "photos";
  std::unique_ptr<CatalogState> state_ = testing::make_test_catalog();
  FakeShell shell_;
};

TEST_F(SidecarModeTest, ASavedTitleStaysThroughARescanAndARemoveAndUndo) {
  const fs::path photo = testing::copy_fixture("GPS.jpg", root_);
  const std::string photo_bytes = testing::read_file(photo);
  const fs::path side = root_ / "GPS.xmp";
  import();
  // The starting title differs from "Harbour", so the later title checks cannot pass on the
  // imported value alone.
  ASSERT_EQ(column("GPS.jpg", "title"), "Communications");

  edit("GPS.jpg", "title", "Harbour");
  save("GPS.jpg");
  Lines saved = metadata_dump(side);
  const Lines saved_lines = unpadded(saved);
  ASSERT_NE(std::find(saved_lines.begin(), saved_lines.end(), "[XMP-dc] Title : Harbour"), saved_lines.end());

  // The rescan shows the sidecar's title, and the next save of another field keeps it.
  rescan_folder(shell_, *state_, folder());
  EXPECT_EQ(column("GPS.jpg", "title"), "Harbour");
  EXPECT_EQ(column("GPS.jpg", "dirty"), "0");
  edit("GPS.jpg", "rating", "3");
  save("GPS.jpg");
  // Equality with a one-line list also proves that nothing else in the sidecar was added, removed
  // or altered, the title included.
  EXPECT_EQ(changes_since(saved, side), Lines{"+ [XMP-xmp] Rating : 3"});

  // Remove folder, then Undo: the folder is imported again.
  saved = metadata_dump(side);
  // The baseline was taken again just before this, so the rating already saved does not show up in
  // the next diff. After the import, title and rating must come from the sidecar, as the photo's
  // own bytes never change.
  remove_folder(*state_, folder());
  import();
  EXPECT_EQ(column("GPS.jpg", "title"), "Harbour");
  EXPECT_EQ(column("GPS.jpg", "rating"), "3");
  edit("GPS.jpg", "colorLabel", "Red");
  save("GPS.jpg");
  EXPECT_EQ(changes_since(saved, side), Lines{"+ [XMP-xmp] Label : Red"});

  EXPECT_EQ(testing::read_file(photo), photo_bytes);
  EXPECT_EQ(listing(), (std::set<std::string>{"GPS.jpg", "GPS.xmp"}));
}

TEST_F(SidecarModeTest, ASidecarNamedInOtherLetterCaseIsReadAndWritten) {
  const fs::path photo = testing::copy_fixture("GPS.jpg", root_);
  fs::rename(photo, root_ / "IMG_1.jpg");
  const fs::path side = root_ / "IMG_1.XMP";
  // With -o, ExifTool writes the tags to a new file and leaves the source photo as it is.
  ExifToolCommand make = exiftool_command_inner();
  make.arg("-o").arg(side).arg("-XMP-dc:Title=From the sidecar").arg("-XMP-dc:Subject=harbour")
      .arg((root_ / "IMG_1.jpg").string());
  ASSERT_TRUE(make.output().success());
  const Lines made = metadata_dump(side);

  import();
  EXPECT_EQ(column("IMG_1.jpg", "title"), "From the sidecar");
  EXPECT_EQ(sql_value(*state_, "SELECT k.name FROM keywords k JOIN photo_keywords pk ON pk.keyword_id = k.id"),
            "harbour");

  edit("IMG_1.jpg", "rating", "2");
  save("IMG_1.jpg");
  EXPECT_EQ(changes_since(made, side), Lines{"+ [XMP-xmp] Rating : 2"});
  // A save that wrote to the expected lower-case name would add a second sidecar to this set on a
  // case-sensitive file system. Upper case sorts first, hence the order.
  EXPECT_EQ(listing(), (std::set<std::string>{"IMG_1.XMP", "IMG_1.jpg"}));
}

// Over every sample photo: a save with nothing pending, then a rating-only save, each followed by
// a rescan, leave every other field of every photo showing what it showed after the import.
TEST_F(SidecarModeTest, SavesLeaveEveryUntouchedFieldAsItWas) {
  for (const auto& entry : fs::directory_iterator(testing::fixtures_dir())) {
    if (entry.path().extension() != ".gpx") {
      fs::copy_file(entry.path(), root_ / entry.path().filename());
    }
  }
  import();
  auto rows = [&] {
    return state_->db.with([&](Db& db) {
      std::map<std::string, nlohmann::json> all;
      Statement stmt = db.prepare("SELECT id FROM photos");
      while (stmt.step()) {
        nlohmann::json row = nlohmann::json::parse(photo_json_text(load_photo(db, stmt.get_int64(0))));
        // These keys are left out because the edit, the save or the rescan may change them; the
        // rating is checked separately at the end.
        for (const char* volatile_key : {"rating", "dirty", "fileSize", "fileMtime", "rawExifJson"}) {
          row.erase(volatile_key);
        }
        all[row["filename"].get<std::string>()] = row;
      }
      return all;
    });
  };
  const auto imported = rows();
  // Guards against an empty or partial import, with which the comparisons below would prove
  // little.
  ASSERT_GE(imported.size(), 30u);

  // Nothing was edited since the import, so the list of dirty photos must be empty and the save
  // must update 0.
  SaveResult nothing = state_->db.with([&](Db& db) { return save_photos_inner(db, dirty_photo_ids(db), WriteMode::kSidecar); });
  EXPECT_EQ(nothing.to_json().dump(), R"({"updated":0,"failures":[],"warnings":[]})");
  rescan_folder(shell_, *state_, folder());
  EXPECT_EQ(rows(), imported);

  for (const auto& [name, row] : imported) edit(name, "rating", "4");
  SaveResult rated = state_->db.with([&](Db& db) { return save_photos_inner(db, dirty_photo_ids(db), WriteMode::kSidecar); });
  EXPECT_EQ(rated.failures.size(), 0u) << rated.to_json().dump();
  rescan_folder(shell_, *state_, folder());
  const auto after = rows();
  for (const auto& [name, row] : imported) {
    SCOPED_TRACE(name);
    // `at` throws if a photo has gone missing, so a lost row fails the test instead of being
    // skipped.
    EXPECT_EQ(after.at(name), row);
    EXPECT_EQ(column(name, "rating"), "4");
  }
}

// A title saved into the sidecar and a keyword another program added to it afterwards both show
// after a rescan; the next keyword save keeps the other program's keyword.
TEST_F(SidecarModeTest, ASavedTitleAndAnotherProgramsKeywordBothShow) {
  testing::copy_fixture("GPS.jpg", root_);
  const fs::path side = root_ / "GPS.xmp";
  import();
  edit("GPS.jpg", "title", "Harbour");
  save("GPS.jpg");
  // `+=` adds to the keyword list instead of replacing it, and -overwrite_original keeps ExifTool
  // from leaving a backup copy beside the sidecar.
  ASSERT_TRUE(exiftool_command_inner().arg("-overwrite_original").arg("-XMP-dc:Subject+=theirs")
                  .arg(side.string()).output().success());

  rescan_folder(shell_, *state_, folder());
  EXPECT_EQ(column("GPS.jpg", "title"), "Harbour");
  const int64_t id = photo("GPS.jpg");
  auto keywords = [&] { return state_->db.with([&](Db& db) { return photo_keyword_names(db, id); }); };
  EXPECT_EQ(keywords(), std::vector<std::string>{"theirs"});

  // The call takes the whole list, so "theirs" is repeated to keep it. "mine" is still unsaved
  // when "later" reaches the sidecar, so the rescan has to join both sides.
  state_->db.with([&](Db& db) { set_photo_keywords_inner(db, id, {"theirs", "mine"}); });
  ASSERT_TRUE(exiftool_command_inner().arg("-overwrite_original").arg("-XMP-dc:Subject+=later")
                  .arg(side.string()).output().success());
  rescan_folder(shell_, *state_, folder());
  save("GPS.jpg");
  EXPECT_EQ(keywords(), (std::vector<std::string>{"later", "mine", "theirs"}));
  ProcessOutput subject = exiftool_command_inner().arg("-s3").arg("-XMP-dc:Subject").arg(side.string()).output();
  // The catalog check above expects alphabetical order, while the file keeps its own: "theirs" and
  // "later" were there already, and the save puts "mine" after them. -s3 prints bare values,
  // joined by a comma and a space.
  EXPECT_EQ(subject.stdout_bytes, "theirs, later, mine\n");
}

}  // namespace
}  // namespace phorvex
