/*
 * Matches photos to a GPX track and either lists the result or writes it to the catalog. Both
 * commands get their positions from match_photos_to_track, so a preview shows what an apply with
 * the same arguments would write if the catalog and file stay unchanged. The apply goes through
 * the matches one by one and sorts each into updated or failed.
 */
#include "app/src/gpx_track/geotag_commands.h"

#include "app/src/catalog/update_counts.h"
#include "app/src/core/number_text.h"
#include "app/src/core/savepoint.h"
#include "app/src/editing/field_edit.h"
#include "app/src/gpx_track/geotag_match.h"

namespace phorvex {

nlohmann::ordered_json preview_geotag_from_gpx(CatalogState& state,
                                               const std::vector<int64_t>& photo_ids,
                                               const std::string& gpx_path,
                                               int64_t time_offset_seconds,
                                               int64_t max_gap_seconds) {
  return state.db.with([&](Db& db) {
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const GeotagMatch& match : match_photos_to_track(db, photo_ids, gpx_path,
                                                          time_offset_seconds, max_gap_seconds)) {
      items.push_back(match.to_json());
    }
    return items;
  });
}

nlohmann::ordered_json apply_geotag_from_gpx(CatalogState& state,
                                             const std::vector<int64_t>& photo_ids,
                                             const std::string& gpx_path,
                                             int64_t time_offset_seconds, int64_t max_gap_seconds) {
  return state.db.with([&](Db& db) {
    // Counts distinct ids, known or not. For [a, gone, a] it becomes 2 while `matches` holds 1, so
    // one failure is counted before the loop.
    size_t listed = 0;
    std::vector<GeotagMatch> matches = match_photos_to_track(db, photo_ids, gpx_path,
                                                             time_offset_seconds, max_gap_seconds,
                                                             &listed);
    UpdateCounts counts;
    // Photos no longer in the catalog fail alone; the others are placed.
    counts.failed = listed - matches.size();
    // One transaction for the whole apply; each photo's two coordinates are their own unit
    // inside it, so a refused longitude never leaves a new latitude beside the old longitude.
    with_immediate_transaction(db, [&] {
      // A stop is looked for before each photo and leaves the loop normally, not by an exception,
      // so it does not by itself undo the edits already made.
      for (size_t i = 0; i < matches.size() && !counts.stop_requested("geotag", i, matches.size()); ++i) {
        const GeotagMatch& match = matches[i];
        // An unplaced photo keeps the coordinates it had.
        if (!match.position) {
          ++counts.failed;
          continue;
        }
        const FieldValue edits[] = {{"gpsLat", plain_number_text(match.position->lat)},
                                    {"gpsLon", plain_number_text(match.position->lon)}};
        try {
          apply_field_edits_together(db, match.photo_id, edits);
          // Reached only when both coordinates were accepted.
          ++counts.updated;
        } catch (const Error& e) {
          // An error that concerns the catalog itself is rethrown and ends the whole apply; one
          // that concerns this photo is only counted.
          if (catalog_failed(db, e)) throw;
          ++counts.failed;
        }
      }
    });
    return counts.to_json();
  });
}

}  // namespace phorvex
