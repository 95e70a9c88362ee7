/*
 * Turns a position into a rounded key, reads and writes place names under that key, and puts a
 * name on a photo's row.
 */
#include "app/src/geocode/place_cache.h"

#include <cmath>

namespace phorvex {

// 47.12345 becomes 47123.45, then 47123, then 47.123. The table is matched by exact equality, so
// keys for storing and reading must both come from here.
double round_coord(double value) { return std::round(value * 1000.0) / 1000.0; }

std::string cached_place(Db& db, double lat_round, double lon_round) {
  Statement stmt = db.prepare("SELECT place FROM geocode_cache WHERE lat_round = ?1 AND lon_round = ?2");
  stmt.bind(1, lat_round).bind(2, lon_round);
  return query_row(stmt, [](Statement& row) { return row.get_text(0); });
}

void store_cached_place(Db& db, double lat_round, double lon_round, const std::string& place) {
  db.prepare("INSERT INTO geocode_cache (lat_round, lon_round, place) VALUES (?1, ?2, ?3)\n"
             "                 ON CONFLICT(lat_round, lon_round) DO UPDATE SET place = excluded.place")
      .bind(1, lat_round)
      .bind(2, lon_round)
      .bind(3, place)
      .run();
}

int set_photo_place(Db& db, const std::string& place, int64_t photo_id) {
  db.prepare("UPDATE photos SET place = ?1 WHERE id = ?2").bind(1, place).bind(2, photo_id).run();
  // Read straight after the update, since another statement on this connection would replace the
  // count.
  return db.changes();
}

}  // namespace phorvex
