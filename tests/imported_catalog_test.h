// A test fixture for saves of imported files: a catalog in memory, a fake shell, a temporary
// folder (with the thumbnail folder the catalog state needs) and the bundled ExifTool, with the
// look-ups the tests share. Test-only; not thread-safe.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/platform/fake_shell.h"
#include "app/src/catalog/catalog_state.h"
#include "app/src/catalog/photo.h"
#include "tests/catalog_fixture.h"
#include "tests/exiftool_testing.h"
#include "tests/test_support.h"

namespace phorvex::testing {

class ImportedCatalogTest : public ::testing::Test {
 protected:
  ImportedCatalogTest() : state_(dir_ / "thumbnails", memory_catalog()) {
    use_bundled_exiftool();
    std::filesystem::create_directories(dir_ / "thumbnails");
  }

  // The id of the photo at `path`, and of the folder at `path`.
  int64_t id_of(const std::filesystem::path& path) { return id_in("photos", path); }
  int64_t folder_id(const std::filesystem::path& path) { return id_in("folders", path); }
  Photo photo(int64_t id) { return state_.db.with([&](Db& db) { return load_photo(db, id); }); }

  TempDir dir_;
  FakeShell shell_;
  CatalogState state_;

 private:
  int64_t id_in(const std::string& table, const std::filesystem::path& path) {
    return state_.db.with([&](Db& db) {
      Statement stmt = db.prepare("SELECT id FROM " + table + " WHERE path = ?1");
      stmt.bind(1, path.string());
      return query_row(stmt, [](Statement& row) { return row.get_int64(0); });
    });
  }
};

// A photo's field as the library shows it, by the field's key in the save tables.
inline std::optional<std::string> field_of(const Photo& p, const std::string& key) {
  if (key == "title") return p.title;
  if (key == "caption") return p.caption;
  if (key == "artist") return p.artist;
  if (key == "dateTaken") return p.date_taken;
  if (key == "rating") return p.rating ? std::optional<std::string>(std::to_string(*p.rating)) : std::nullopt;
  if (key == "iso") return p.iso ? std::optional<std::string>(std::to_string(*p.iso)) : std::nullopt;
  ADD_FAILURE() << "no such field in the table: " << key;
  return std::nullopt;
}

}  // namespace phorvex::testing
