/*
 * Replaces or extends the keyword lists of photos and reads out the shared vocabulary. The other
 * writers here go through `set_photo_keywords_inner`, which cleans the list, writes the links and
 * records the edit in one savepoint. A batch shares one `KeywordIds` between its photos, and that
 * cache must be emptied when a savepoint is undone, or it would name entries that no longer exist.
 * The length limit is checked by the outer functions, not by the inner one.
 */
#include "app/src/keywords/keywords.h"

#include <optional>
#include <unordered_set>

#include "app/platform/user_messages.h"
#include "app/src/catalog/listed_ids.h"
#include "app/src/catalog/pending_edits.h"
#include "app/src/core/error.h"
#include "app/src/core/savepoint.h"
#include "app/src/core/unicode_text.h"

namespace phorvex {

// Counts the list as given, before cleaning: 1000 entries pass, while 1001 copies of one word are
// refused although they would clean down to one.
void refuse_too_many_keywords(const std::vector<std::string>& keywords) {
  if (keywords.size() > kMostPhotoKeywords) {
    throw Error(too_many_keywords_message(keywords.size(), kMostPhotoKeywords));
  }
}

std::vector<std::string> clean_keyword_list(const std::vector<std::string>& keywords) {
  std::vector<std::string> cleaned;
  std::unordered_set<std::string> seen;
  for (const std::string& keyword : keywords) {
    std::string_view trimmed = trim_white_space(keyword);
    if (trimmed.empty()) continue;
    // `insert` reports false when the lower-case form was already there, so the first spelling
    // stays: "Beach", "beach" leaves "Beach".
    if (!seen.insert(unicode_lower(trimmed)).second) continue;
    cleaned.emplace_back(trimmed);
  }
  return cleaned;
}

std::vector<std::string> set_photo_keywords_inner(Db& db, int64_t photo_id,
                                                  const std::vector<std::string>& keywords,
                                                  KeywordIds* ids) {
  std::vector<std::string> cleaned = clean_keyword_list(keywords);
  // Checked before anything is written, so a missing photo adds no names to the vocabulary, and an
  // empty list for it is refused too.
  if (!photo_exists(db, photo_id)) throw PhotoNotFound();
  std::optional<KeywordIds> own;
  // `own` is declared outside the try block because the catch block still uses the cache through
  // `ids`.
  if (!ids) ids = &own.emplace(db);
  try {
    with_savepoint(db, [&] {
      // Must be read before the write replaces the links. The names after it are read back and not
      // taken from `cleaned`, because an entry already in the vocabulary keeps its own spelling:
      // "Beach" may be stored as "beach".
      const std::vector<std::string> before = photo_keyword_names(db, photo_id);
      write_photo_keywords(db, photo_id, cleaned, *ids);
      note_keywords_edit(db, photo_id, before, photo_keyword_names(db, photo_id));
    });
  } catch (...) {
    ids->forget();  // names added for it went with the unit
    throw;
  }
  return cleaned;
}

Photo set_photo_keywords_and_reload(Db& db, int64_t photo_id,
                                    const std::vector<std::string>& keywords) {
  refuse_too_many_keywords(keywords);
  set_photo_keywords_inner(db, photo_id, keywords);
  return load_photo(db, photo_id);
}

namespace {

// Runs `change` for each id once (an id listed twice is changed once); a photo no longer in the
// catalog, or an Error, counts as failed; a failure of the catalog itself ends the command,
// anything else propagates. The photos are written in one enclosing unit (one commit for all),
// each change still its own savepoint.
template <typename F>
UpdateCounts count_per_photo(Db& db, const std::vector<int64_t>& photo_ids, F&& change) {
  const ListedIds listed = ListedIds::photos(db, photo_ids);
  UpdateCounts counts;
  // Ids that match no photo are counted up front: of two different ids with one known, 2 - 1 = 1
  // has failed before the loop starts.
  counts.failed = listed.ids().size() - listed.known_count();
  with_savepoint(db, [&] {
    const std::vector<int64_t> ids = listed.known_ids();
    // A stop leaves the loop without an exception, so the photos changed up to then are kept.
    for (size_t i = 0; i < ids.size() && !counts.stop_requested("keyword change", i, ids.size()); ++i) {
      const int64_t id = ids[i];
      try {
        change(id);
        ++counts.updated;
      } catch (const Error& e) {
        // The bare throw keeps the exception's type and leaves the enclosing savepoint by
        // exception, whereas a failure of one photo lets the loop go on.
        if (catalog_failed(db, e)) throw;
        ++counts.failed;
      }
    }
  });
  return counts;
}

}  // namespace

UpdateCounts set_keywords_for_photos_inner(Db& db, const std::vector<int64_t>& photo_ids,
                                           const std::vector<std::string>& keywords) {
  refuse_too_many_keywords(keywords);
  // Cleaned once for every photo; cleaning a clean list again changes nothing.
  const std::vector<std::string> cleaned = clean_keyword_list(keywords);
  KeywordIds ids(db);
  return count_per_photo(db, photo_ids,
                         [&](int64_t id) { set_photo_keywords_inner(db, id, cleaned, &ids); });
}

UpdateCounts add_keywords_to_photos_inner(Db& db, const std::vector<int64_t>& photo_ids,
                                          const std::vector<std::string>& keywords) {
  refuse_too_many_keywords(keywords);
  const std::vector<std::string> added = clean_keyword_list(keywords);
  KeywordIds ids(db);
  return count_per_photo(db, photo_ids, [&](int64_t id) {
    // Current names go first so that their spelling survives the cleaning: "Beach" followed by
    // "beach", "sea" becomes "Beach", "sea".
    std::vector<std::string> names = photo_keyword_names(db, id);
    names.insert(names.end(), added.begin(), added.end());
    set_photo_keywords_inner(db, id, names, &ids);
  });
}

nlohmann::ordered_json get_keyword_vocabulary(CatalogState& state) {
  return state.db.with([](Db& db) {
    // Reads the vocabulary table alone, so names that no photo uses any more are listed as well.
    auto query = db.prepare("SELECT name FROM keywords ORDER BY name COLLATE NOCASE");
    nlohmann::ordered_json names = nlohmann::ordered_json::array();
    while (query.step()) names.push_back(query.get_text(0));
    return names;
  });
}

}  // namespace phorvex
