/*
 * Resolves a photo's position to a place name in steps: read the position and service settings,
 * try the cache, ask the service on a miss and store its answer, then write the name to the photo.
 * The rounded key computed near the start ties these steps together. Because the lock is released
 * between them, the last step reads the position again before it writes.
 */
#include "app/src/geocode/reverse_geocode.h"

#include <optional>

#include "app/src/catalog/photo.h"
#include "app/src/catalog/settings.h"
#include "app/src/core/error.h"
#include "app/src/geocode/place_cache.h"
#include "app/platform/blocking_job.h"

namespace phorvex {

namespace {

struct Position {
  std::optional<double> lat;
  std::optional<double> lon;
};

Position read_position(Db& db, int64_t photo_id) {
  Statement stmt = db.prepare("SELECT gps_lat, gps_lon FROM photos WHERE id = ?1");
  stmt.bind(1, photo_id);
  if (!stmt.step()) throw PhotoNotFound();
  return Position{stmt.get_optional_double(0), stmt.get_optional_double(1)};
}

// Compares rounded values, so a move from 47.12345 to 47.12312 still counts as the same place
// (both 47.123). A missing coordinate never matches.
bool has_key(const Position& p, double lat_round, double lon_round) {
  return p.lat && p.lon && round_coord(*p.lat) == lat_round && round_coord(*p.lon) == lon_round;
}

}  // namespace

Photo reverse_geocode_photo_inner(CatalogState& state, int64_t photo_id, GeocodeThrottle& throttle,
                                  std::chrono::milliseconds head_timeout,
                                  std::chrono::milliseconds body_timeout) {
  GeocodeService service;
  service.head_timeout = head_timeout;
  service.body_timeout = body_timeout;
  // Position and settings are read under one lock, so they belong to the same moment. An absent
  // base URL keeps the service's default, and an empty certificate path counts as none.
  const Position position = state.db.with([&](Db& db) {
    Position p = read_position(db, photo_id);
    if (auto base = get_setting(db, "geocode_base_url")) service.base_url = *base;
    service.ca_file = get_setting(db, "geocode_ca_file");
    if (service.ca_file && service.ca_file->empty()) service.ca_file.reset();
    return p;
  });
  if (!position.lat || !position.lon) throw Error(kNoGpsToGeocodeMessage);
  const double lat_round = round_coord(*position.lat);
  const double lon_round = round_coord(*position.lon);

  std::optional<std::string> place = state.db.with([&](Db& db) -> std::optional<std::string> {
    try {
      return cached_place(db, lat_round, lon_round);
    } catch (const Error&) {
      return std::nullopt;  // any failure is a miss
    }
  });
  if (!place) {
    const double lat = *position.lat;
    const double lon = *position.lon;
    // The service gets the exact coordinates, while the answer is stored under the rounded key and
    // so serves nearby photos too. An answer without a name is stored as well, which spares later
    // calls the request.
    place = run_blocking([&] { return fetch_place(lat, lon, service, throttle); }).value_or("");
    state.db.with([&](Db& db) { store_cached_place(db, lat_round, lon_round, *place); });
  }

  return state.db.with([&](Db& db) {
    // An edit that moved the photo while the lookup ran leaves its place alone.
    if (has_key(read_position(db, photo_id), lat_round, lon_round)) {
      set_photo_place(db, *place, photo_id);
    }
    return load_photo(db, photo_id);
  });
}

Pending<JsonText> reverse_geocode_photo(CatalogState& state, int64_t photo_id) {
  // The lookup waits its turn at the throttle: the whole command runs on the blocking pool so
  // that waiting never holds one of the runtime's workers.
  return blocking_pending([&state, photo_id] {
    // Built only to read its default time limits. The job holds `state` by reference, so the
    // catalog must outlive it.
    const GeocodeService defaults;
    return JsonText{photo_json_text(reverse_geocode_photo_inner(
        state, photo_id, GeocodeThrottle::global(), defaults.head_timeout, defaults.body_timeout))};
  });
}

}  // namespace phorvex
