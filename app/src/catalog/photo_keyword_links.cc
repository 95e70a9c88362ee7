/*
 * Replaces a photo's keyword links: the old ones are deleted and each name is linked through an id
 * from KeywordIds, which adds unknown names to the vocabulary. All of it runs inside one
 * savepoint, and a failure also empties the id cache, which could otherwise hand out ids of names
 * that were rolled back.
 */
#include "app/src/catalog/photo_keyword_links.h"

#include "app/src/core/savepoint.h"

namespace phorvex {

KeywordIds::KeywordIds(Db& db)
    : add_name_(db.prepare("INSERT INTO keywords (name) VALUES (?1) ON CONFLICT(name) DO NOTHING")),
      find_id_(db.prepare("SELECT id FROM keywords WHERE name = ?1 COLLATE NOCASE")) {}

int64_t KeywordIds::of(const std::string& name) {
  // Folds as NOCASE does, so Sky and SKY share one entry while É and é stay apart.
  std::string folded = name;
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (auto at = known_.find(folded); at != known_.end()) return at->second;
  add_name_.reset();
  // An existing name inserts nothing, so the id is always looked up afterwards.
  add_name_.bind(1, name).run();
  find_id_.reset();
  find_id_.bind(1, name);
  const int64_t id = query_row(find_id_, [](const Statement& row) { return row.get_int64(0); });
  known_.emplace(std::move(folded), id);
  return id;
}

void write_photo_keywords(Db& db, int64_t photo_id, const std::vector<std::string>& names,
                          KeywordIds& ids) {
  try {
    with_savepoint(db, [&] {
      db.prepare("DELETE FROM photo_keywords WHERE photo_id = ?1").bind(1, photo_id).run();
      if (names.empty()) return;
      auto link = db.prepare(
          "INSERT OR IGNORE INTO photo_keywords (photo_id, keyword_id) VALUES (?1, ?2)");
      for (const std::string& name : names) {
        const int64_t keyword_id = ids.of(name);
        link.reset();
        link.bind(1, photo_id).bind(2, keyword_id).run();
      }
    });
  } catch (...) {
    ids.forget();  // names it added went with the unit
    throw;
  }
}

void write_photo_keywords(Db& db, int64_t photo_id, const std::vector<std::string>& names) {
  KeywordIds ids(db);
  write_photo_keywords(db, photo_id, names, ids);
}

}  // namespace phorvex
