#include "app/src/commands/library_commands.h"

#include <filesystem>
#include <system_error>

#include "app/platform/user_messages.h"
#include "app/src/catalog/catalog_snapshot.h"
#include "app/src/catalog/photo.h"
#include "app/src/core/error.h"
#include "app/src/core/savepoint.h"
#include "app/src/editing/field_edit.h"
#include "app/src/keywords/keywords.h"
#include "app/src/keywords/keyword_sets.h"

namespace phorvex {
namespace {

// Deletes every file entry of `dir`; entries that cannot be read or deleted are skipped. A
// missing folder is nothing to do; a folder that cannot be listed throws its error text.
void delete_thumbnail_files(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory) return;
    throw Error(system_error_message(ec.value(), dir.string()));
  }
  for (const fs::directory_entry& entry : it) {
    std::error_code entry_ec;
    if (entry.is_directory(entry_ec) || entry_ec) continue;
    fs::remove(entry.path(), entry_ec);
  }
}

}  // namespace

StreamedAnswer get_catalog(CatalogState& state) {
  // Written straight from the rows and sent while it is written: for a large library the page
  // reads the first photos while the lock is still held for the rest.
  return StreamedAnswer{[&state](const std::function<void(std::string)>& emit) {
    state.db.with([&](Db& db) { write_catalog_snapshot_json(db, emit); });
  }};
}

JsonText edit_photo_field(CatalogState& state, int64_t photo_id, const std::string& field,
                          const std::string& value) {
  return JsonText{photo_json_text(edit_photo_field_inner(state, photo_id, field, value))};
}

JsonText set_photo_keywords(CatalogState& state, int64_t photo_id,
                            const std::vector<std::string>& keywords) {
  Photo photo =
      state.db.with([&](Db& db) { return set_photo_keywords_and_reload(db, photo_id, keywords); });
  return JsonText{photo_json_text(photo)};
}

nlohmann::ordered_json add_keywords_to_photos(CatalogState& state,
                                              const std::vector<int64_t>& photo_ids,
                                              const std::vector<std::string>& keywords) {
  return state.db.with(
      [&](Db& db) { return add_keywords_to_photos_inner(db, photo_ids, keywords).to_json(); });
}

nlohmann::ordered_json set_keywords_for_photos(CatalogState& state,
                                               const std::vector<int64_t>& photo_ids,
                                               const std::vector<std::string>& keywords) {
  return state.db.with(
      [&](Db& db) { return set_keywords_for_photos_inner(db, photo_ids, keywords).to_json(); });
}

void clear_library(CatalogState& state) {
  state.db.with([](Db& db) {
    with_immediate_transaction(db, [&] {
      db.execute_batch(
          "DELETE FROM photo_keywords;\n"
          "DELETE FROM photos;\n"
          "DELETE FROM folders;\n"
          "DELETE FROM keywords;");
    });
  });
  delete_thumbnail_files(state.thumbnails_dir);
}

nlohmann::ordered_json add_keyword_set_item(CatalogState& state, int64_t set_id,
                                            const std::string& keyword) {
  return state.db.with([&](Db& db) { return add_keyword_set_item_inner(db, set_id, keyword).to_json(); });
}

void reorder_keyword_set_items(CatalogState& state, int64_t set_id,
                               const std::vector<int64_t>& item_ids) {
  state.db.with([&](Db& db) { reorder_keyword_set_items_inner(db, set_id, item_ids); });
}

}  // namespace phorvex
