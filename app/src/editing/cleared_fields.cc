/*
 * Keeps one table row per emptied field of a photo: clearing a field inserts the row, giving it a
 * value again deletes it, and a save or discard drops them all.
 */
#include "app/src/editing/cleared_fields.h"

namespace phorvex {

void note_field_cleared(Db& db, int64_t photo_id, const EditableField& field, bool cleared) {
  auto stmt = cleared ? db.prepare(
                            "INSERT OR IGNORE INTO photo_cleared_fields (photo_id, field)\n"
                            "    SELECT id, ?2 FROM photos WHERE id = ?1")
                      : db.prepare(
                            "DELETE FROM photo_cleared_fields WHERE photo_id = ?1 AND field = ?2");
  // Both statements number the photo ?1 and the field key ?2, so one pair of binds serves either.
  stmt.bind(1, photo_id).bind(2, field.key).run();
}

std::set<std::string> cleared_field_keys(Db& db, int64_t photo_id) {
  auto stmt = db.prepare("SELECT field FROM photo_cleared_fields WHERE photo_id = ?1");
  stmt.bind(1, photo_id);
  std::set<std::string> keys;
  while (stmt.step()) keys.insert(stmt.get_text(0));
  return keys;
}

void forget_cleared_fields(Db& db, int64_t photo_id) {
  db.prepare("DELETE FROM photo_cleared_fields WHERE photo_id = ?1").bind(1, photo_id).run();
}

}  // namespace phorvex
