// The catalog side of place names: the cache key of a position (each coordinate rounded to
// 0.001 degree, halves away from zero), the `geocode_cache` table keyed by it, and the photo's
// `place` column.
// Thread-safety: round_coord is pure; the others run with the caller holding the `db` lock.
#pragma once

#include <cstdint>
#include <string>

#include "app/src/core/sqlite_db.h"

namespace phorvex {

// value × 1000 rounded to the nearest integer (halves away from zero), ÷ 1000.
double round_coord(double value);

// The cached place of a rounded position; throws the database layer's error ("Query returned no
// rows" when the position isn't cached, a column-type error for a value that isn't text).
std::string cached_place(Db& db, double lat_round, double lon_round);

// Stores the place of a rounded position, replacing an earlier one.
void store_cached_place(Db& db, double lat_round, double lon_round, const std::string& place);

// "UPDATE photos SET place = ?1 WHERE id = ?2"; answers the number of changed rows.
int set_photo_place(Db& db, const std::string& place, int64_t photo_id);

}  // namespace phorvex
