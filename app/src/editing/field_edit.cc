#include "app/src/editing/field_edit.h"

#include <string_view>

#include "app/platform/quit_request.h"
#include "app/src/catalog/listed_ids.h"
#include "app/src/core/error.h"
#include "app/src/catalog/pending_edits.h"
#include "app/src/editing/date_shift.h"
#include "app/src/editing/exif_text_room.h"
#include "app/src/core/savepoint.h"

namespace phorvex {

namespace {

bool is_coordinate(const EditableField& field) {
  std::string_view key = field.key;
  return key == "gpsLat" || key == "gpsLon";
}

// True when the typed text is exactly a stored text, e.g. the page sending back a value it was
// shown (a copyright the file holds with a trailing blank, which validation would trim).
bool reproduces(std::string_view raw, const CellValue& stored) {
  const auto* text = std::get_if<std::string>(&stored);
  return text && *text == raw;
}

// Writes an already validated value (`raw` as typed) and records the field as pending, or as no
// longer pending when the value is the one its file holds.
void write_field(Db& db, int64_t photo_id, const EditableField& field, ParsedFieldValue value,
                 std::string_view raw) {
  with_savepoint(db, [&] {
    // The column name comes from the field table, never from the caller.
    auto current = db.prepare(std::string("SELECT ") + field.column + " FROM photos WHERE id = ?1");
    current.bind(1, photo_id);
    if (!current.step()) return;  // no row: nothing to change
    const CellValue before = read_cell(current, 0);
    // A text typed back exactly as the file or the catalog holds it is that value, untrimmed.
    const std::optional<CellValue> in_file = pending_file_value(db, photo_id, field.key);
    if (in_file && reproduces(raw, *in_file)) {
      value = *in_file;
    } else if (reproduces(raw, before)) {
      value = before;
    }
    auto update = db.prepare(std::string("UPDATE photos SET ") + field.column +
                             " = ?1 WHERE id = ?2");
    bind_cell(update, 1, value);
    update.bind(2, photo_id).run();
    if (is_coordinate(field)) {
      db.prepare("UPDATE photos SET place = NULL WHERE id = ?1").bind(1, photo_id).run();
    }
    note_field_edit(db, photo_id, field.key, before, value);
  });
}

struct ValidatedEdit {
  const EditableField* field;
  ParsedFieldValue value;
  std::string raw;
};

ValidatedEdit validate(std::string_view key, std::string_view raw) {
  const EditableField& field = editable_field(key);
  return ValidatedEdit{&field, parse_field_value(key, raw), std::string(raw)};
}

// Refuses, before anything is written, edits that would give any of the photos more text than its
// file can hold.
void check_text_room(Db& db, std::span<const int64_t> photo_ids,
                     std::span<const ValidatedEdit> edits) {
  std::vector<TextFieldEdit> text_edits;
  for (const auto& edit : edits) {
    if (is_exif_text_field(edit.field->key)) text_edits.push_back({edit.field->key, &edit.value});
  }
  if (text_edits.empty()) return;
  for (int64_t id : photo_ids) {
    // Once the process is quitting the edit stops before its first photo: no need to go on.
    if (quit_requested()) return;
    check_exif_text_room(db, id, text_edits);
  }
}

// Applies `edits` to one photo in list order, each on its own, except that all coordinate edits
// are written together as one unit where the first of them stands. True when all succeeded.
bool apply_validated_edits(Db& db, int64_t photo_id, const std::vector<ValidatedEdit>& edits) {
  bool all_ok = true;
  bool position_done = false;
  for (const auto& edit : edits) {
    try {
      if (!is_coordinate(*edit.field)) {
        write_field(db, photo_id, *edit.field, edit.value, edit.raw);
        continue;
      }
      if (position_done) continue;
      position_done = true;
      with_savepoint(db, [&] {
        for (const auto& coordinate : edits) {
          if (is_coordinate(*coordinate.field)) {
            write_field(db, photo_id, *coordinate.field, coordinate.value, coordinate.raw);
          }
        }
      });
    } catch (const Error& e) {
      if (catalog_failed(db, e)) throw;
      all_ok = false;
    }
  }
  return all_ok;
}

// Counts each listed photo of a bulk edit: updated when `edit` (given the id) answers true,
// failed when it answers false or fails, or when the photo is no longer in the catalog (it was
// trashed or its folder removed after the page listed it). A failure of the catalog itself ends
// the whole command.
template <typename F>
void count_photo_edits(Db& db, const ListedIds& listed, UpdateCounts& counts, std::string_view work,
                       F&& edit) {
  for (size_t i = 0; i < listed.ids().size() && !counts.stop_requested(work, i, listed.ids().size()); ++i) {
    bool ok = false;
    try {
      ok = listed.known(i) && edit(listed.ids()[i]);
    } catch (const Error& e) {
      if (catalog_failed(db, e)) throw;
    }
    ++(ok ? counts.updated : counts.failed);
  }
}

}  // namespace

void apply_field_edit(Db& db, int64_t photo_id, std::string_view key, std::string_view raw) {
  ValidatedEdit edit = validate(key, raw);
  check_text_room(db, std::span(&photo_id, 1), std::span(&edit, 1));
  write_field(db, photo_id, *edit.field, edit.value, edit.raw);
}

void apply_field_edits_together(Db& db, int64_t photo_id, std::span<const FieldValue> edits) {
  std::vector<ValidatedEdit> validated;
  for (const auto& edit : edits) validated.push_back(validate(edit.field, edit.value));
  check_text_room(db, std::span(&photo_id, 1), validated);
  with_savepoint(db, [&] {
    for (const auto& edit : validated) write_field(db, photo_id, *edit.field, edit.value, edit.raw);
  });
}

Photo edit_photo_field_inner(CatalogState& state, int64_t photo_id, const std::string& field,
                             const std::string& value) {
  return state.db.with([&](Db& db) {
    apply_field_edit(db, photo_id, field, value);
    return load_photo(db, photo_id);
  });
}

nlohmann::ordered_json batch_edit_field(CatalogState& state, const std::vector<int64_t>& photo_ids,
                                        const std::string& field, const std::string& value) {
  return state.db.with([&](Db& db) {
    ValidatedEdit edit = validate(field, value);
    const ListedIds listed = ListedIds::photos(db, photo_ids);
    check_text_room(db, listed.known_ids(), std::span(&edit, 1));
    UpdateCounts counts;
    // One enclosing unit: the photos are written with a single commit instead of one each, and a
    // photo that fails still undoes only its own savepoint.
    with_savepoint(db, [&] {
      count_photo_edits(db, listed, counts, "edit", [&](int64_t id) {
        write_field(db, id, *edit.field, edit.value, edit.raw);
        return true;
      });
    });
    return counts.to_json();
  });
}

nlohmann::ordered_json apply_fields(CatalogState& state, const std::vector<int64_t>& photo_ids,
                                    const std::vector<FieldValue>& fields) {
  return state.db.with([&](Db& db) {
    std::vector<ValidatedEdit> edits;
    for (const auto& field : fields) edits.push_back(validate(field.field, field.value));
    const ListedIds listed = ListedIds::photos(db, photo_ids);
    UpdateCounts counts;
    if (edits.empty()) {
      // Nothing to write: every photo still in the catalog counts as updated.
      counts.updated = listed.known_count();
      counts.failed = listed.ids().size() - listed.known_count();
      return counts.to_json();
    }
    check_text_room(db, listed.known_ids(), edits);
    with_savepoint(db, [&] {
      count_photo_edits(db, listed, counts, "edit",
                        [&](int64_t id) { return apply_validated_edits(db, id, edits); });
    });
    return counts.to_json();
  });
}

nlohmann::ordered_json shift_timestamps(CatalogState& state, const std::vector<int64_t>& photo_ids,
                                        int64_t delta_seconds) {
  return state.db.with([&](Db& db) {
    const ListedIds listed = ListedIds::photos(db, photo_ids);
    UpdateCounts counts;
    with_savepoint(db, [&] {
      count_photo_edits(db, listed, counts, "time shift", [&](int64_t id) {
        auto query = db.prepare("SELECT date_taken FROM photos WHERE id = ?1");
        query.bind(1, id);
        std::optional<std::string> date;
        if (query.step()) date = query.get_optional_text(0);
        std::optional<std::string> shifted;
        if (date) shifted = shifted_date_text(*date, delta_seconds);
        if (!shifted) return false;
        apply_field_edit(db, id, "dateTaken", *shifted);
        return true;
      });
    });
    return counts.to_json();
  });
}

}  // namespace phorvex
