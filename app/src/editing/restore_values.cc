#include "app/src/editing/restore_values.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/platform/user_messages.h"
#include "app/src/catalog/listed_ids.h"
#include "app/src/catalog/pending_edits.h"
#include "app/src/catalog/photo.h"
#include "app/src/catalog/photo_keyword_links.h"
#include "app/src/catalog/photo_keyword_map.h"
#include "app/src/catalog/update_counts.h"
#include "app/src/core/error.h"
#include "app/src/core/savepoint.h"
#include "app/src/editing/editable_field.h"
#include "app/src/keywords/keywords.h"

namespace phorvex {

namespace {

// Fields whose catalog column holds text; the others hold numbers.
bool holds_text(std::string_view key) {
  for (std::string_view text : {"lens", "copyright", "artist", "dateTaken", "title", "caption",
                                "colorLabel"}) {
    if (key == text) return true;
  }
  return false;
}

CellValue cell_of(const RememberedValue& value) {
  return std::visit([](const auto& v) { return CellValue(v); }, value);
}

// The field of `remembered`, after checking that its value is of the field's kind.
const EditableField& checked_field(const RememberedField& remembered) {
  const EditableField& field = editable_field(remembered.field);
  const bool text = holds_text(field.key);
  const RememberedValue& v = remembered.value;
  if (std::holds_alternative<std::monostate>(v)) return field;
  if (text != std::holds_alternative<std::string>(v)) {
    throw Error("Can't restore " + echoed(remembered.field) + ": expected " +
                (text ? "a text" : "a number") + " or null");
  }
  return field;
}

void check_values(const RememberedPhoto& photo) {
  for (const RememberedField& remembered : photo.fields) checked_field(remembered);
  if (photo.keywords) refuse_too_many_keywords(*photo.keywords);
}

void restore_field(Db& db, int64_t photo_id, const EditableField& field, const CellValue& value) {
  // The column name comes from the field table, never from the caller.
  Statement current = db.prepare(std::string("SELECT ") + field.column + " FROM photos WHERE id = ?1");
  current.bind(1, photo_id);
  if (!current.step()) return;
  const CellValue before = read_cell(current, 0);
  Statement update = db.prepare(std::string("UPDATE photos SET ") + field.column + " = ?1 WHERE id = ?2");
  bind_cell(update, 1, value);
  update.bind(2, photo_id).run();
  const std::string_view key = field.key;
  if ((key == "gpsLat" || key == "gpsLon") && !same_cell_value(before, value)) {
    // The place named the position that is being replaced.
    db.prepare("UPDATE photos SET place = NULL WHERE id = ?1").bind(1, photo_id).run();
  }
  note_field_edit(db, photo_id, key, before, value);
}

void restore_keywords(Db& db, int64_t photo_id, const std::vector<std::string>& names) {
  // The list as remembered, not cleaned again: it is what the catalog showed.
  const std::vector<std::string> before = photo_keyword_names(db, photo_id);
  write_photo_keywords(db, photo_id, names);
  note_keywords_edit(db, photo_id, before, photo_keyword_names(db, photo_id));
}

}  // namespace

void restore_photo(Db& db, const RememberedPhoto& photo) {
  check_values(photo);
  with_savepoint(db, [&] {
    Statement exists = db.prepare("SELECT 1 FROM photos WHERE id = ?1");
    exists.bind(1, photo.photo_id);
    if (!exists.step()) throw PhotoNotFound();
    for (const RememberedField& remembered : photo.fields) {
      restore_field(db, photo.photo_id, editable_field(remembered.field), cell_of(remembered.value));
    }
    if (photo.keywords) restore_keywords(db, photo.photo_id, *photo.keywords);
  });
}

std::vector<RememberedPhoto> fold_remembered_photos(const std::vector<RememberedPhoto>& photos) {
  std::vector<RememberedPhoto> folded;
  std::unordered_map<int64_t, size_t> place;  // photo id -> its record in `folded`
  place.reserve(photos.size());
  for (const RememberedPhoto& photo : photos) {
    auto [at, first] = place.try_emplace(photo.photo_id, folded.size());
    if (first) folded.push_back({photo.photo_id, {}, std::nullopt});
    fold_repeat(folded[at->second], RememberedPhoto(photo));
  }
  return folded;
}

void fold_repeat(RememberedPhoto& into, RememberedPhoto&& later) {
  for (RememberedField& field : later.fields) {
    // A record holds a few of the editable fields: a look along them is enough.
    auto same = std::find_if(into.fields.begin(), into.fields.end(),
                             [&](const RememberedField& f) { return f.field == field.field; });
    if (same == into.fields.end()) {
      into.fields.push_back(std::move(field));
    } else {
      same->value = std::move(field.value);
    }
  }
  if (later.keywords) into.keywords = std::move(later.keywords);
}

nlohmann::ordered_json restore_photo_values(CatalogState& state,
                                            const std::vector<RememberedPhoto>& listed) {
  for (const RememberedPhoto& photo : listed) check_values(photo);
  std::vector<int64_t> ids;
  ids.reserve(listed.size());
  for (const RememberedPhoto& photo : listed) ids.push_back(photo.photo_id);
  // An undo naming more photos than the catalog holds is refused before anything is folded or
  // written.
  state.db.with([&](Db& db) { ListedIds::photos(db, ids); });
  const std::vector<RememberedPhoto> photos = fold_remembered_photos(listed);
  return state.db.with([&](Db& db) {
    UpdateCounts counts;
    with_savepoint(db, [&] {
      for (const RememberedPhoto& photo : photos) {
        try {
          restore_photo(db, photo);
          ++counts.updated;
        } catch (const Error& e) {
          if (catalog_failed(db, e)) throw;  // the catalog itself: the whole undo fails, saying why
          ++counts.failed;
        }
      }
    });
    return counts.to_json();
  });
}

}  // namespace phorvex
