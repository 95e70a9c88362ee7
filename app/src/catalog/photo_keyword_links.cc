#include "app/src/catalog/photo_keyword_links.h"

#include "app/src/core/savepoint.h"

namespace phorvex {

void write_photo_keywords(Db& db, int64_t photo_id, const std::vector<std::string>& names) {
  with_savepoint(db, [&] {
    db.prepare("DELETE FROM photo_keywords WHERE photo_id = ?1").bind(1, photo_id).run();
    if (names.empty()) return;
    auto add_name =
        db.prepare("INSERT INTO keywords (name) VALUES (?1) ON CONFLICT(name) DO NOTHING");
    auto find_id = db.prepare("SELECT id FROM keywords WHERE name = ?1 COLLATE NOCASE");
    auto link = db.prepare(
        "INSERT OR IGNORE INTO photo_keywords (photo_id, keyword_id) VALUES (?1, ?2)");
    for (const std::string& name : names) {
      add_name.reset();
      add_name.bind(1, name).run();
      find_id.reset();
      find_id.bind(1, name);
      int64_t keyword_id =
          query_row(find_id, [](const Statement& row) { return row.get_int64(0); });
      link.reset();
      link.bind(1, photo_id).bind(2, keyword_id).run();
    }
  });
}

}  // namespace phorvex
