#include "app/src/catalog/photo_keyword_map.h"

namespace phorvex {

std::pair<int64_t, std::string> read_photo_keyword_row(const Statement& row) {
  return {row.get_int64(0), row.get_text(1)};
}

PhotoKeywordMap load_photo_keyword_map(Db& db) {
  auto query = db.prepare(
      "SELECT pk.photo_id, k.name FROM photo_keywords pk\n"
      "             JOIN keywords k ON k.id = pk.keyword_id\n"
      "             ORDER BY pk.photo_id, k.name COLLATE NOCASE");
  PhotoKeywordMap map;
  while (query.step()) {
    auto [photo_id, name] = read_photo_keyword_row(query);
    map[photo_id].push_back(std::move(name));
  }
  return map;
}

}  // namespace phorvex
