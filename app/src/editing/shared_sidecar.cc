/*
 * Finds the other photos whose saves land in the same sidecar, compares their pending edits with
 * those of the photo being saved, and rereads their rows afterwards. Candidates come from a
 * per-folder index keyed by sidecar name without letter case, and file identity then decides. The
 * index is filled at a folder's first lookup and kept for the life of its object.
 */
#include "app/src/editing/shared_sidecar.h"

#include <filesystem>

#include "app/src/core/unicode_text.h"
#include "app/src/core/utf8.h"
#include "app/src/editing/editable_field.h"
#include "app/src/editing/file_claims.h"
#include "app/src/catalog/photo_keyword_map.h"
#include "app/src/exiftool/field_tags.h"
#include "app/src/exiftool/sidecar_file.h"
#include "app/src/import/reread_photo.h"

namespace phorvex {

namespace {

CellValue field_cell(Db& db, int64_t photo_id, const EditableField& field) {
  // A column name can't be bound as a parameter, so it is joined into the SQL and must come from
  // the fixed field table, never from input.
  Statement stmt = db.prepare(std::string("SELECT ") + field.column + " FROM photos WHERE id = ?1");
  stmt.bind(1, photo_id);
  return stmt.step() ? read_cell(stmt, 0) : CellValue();
}

std::string case_blind_name(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  // A name that isn't valid UTF-8 is kept byte for byte, so it matches only itself, while "A.XMP"
  // and "a.xmp" both become "a.xmp".
  return is_valid_utf8(name) ? unicode_lower(name) : name;
}

// A keyword list as a set, letter case aside (the order a list is shown in is no difference).
std::set<std::string> folded_names(const std::vector<std::string>& names) {
  std::set<std::string> out;
  for (const std::string& name : names) out.insert(unicode_lower(name));
  return out;
}

std::string label_of(const std::string& key) {
  const FieldTags* tags = field_tags_of(key);
  return tags ? std::string(tags->label) : key;
}

}  // namespace

std::vector<SidecarSharer> SidecarSharing::sharers(Db& db, int64_t photo_id, const std::string& sidecar) {
  std::vector<SidecarSharer> found;
  const std::set<std::string> keys = file_identity_keys(sidecar);
  Statement folder_of = db.prepare("SELECT folder_id FROM photos WHERE id = ?1");
  folder_of.bind(1, photo_id);
  // Without identity keys there is nothing to compare, and without a row the folder is unknown;
  // both count as no sharers.
  if (keys.empty() || !folder_of.step()) return found;
  const int64_t folder_id = folder_of.get_int64(0);
  auto listed = folders_.find(folder_id);
  if (listed == folders_.end()) {
    listed = folders_.emplace(folder_id, std::map<std::string, std::vector<SidecarSharer>>()).first;
    Statement stmt = db.prepare("SELECT id, path, filename FROM photos WHERE folder_id = ?1 ORDER BY id");
    stmt.bind(1, folder_id);
    while (stmt.step()) {
      SidecarSharer photo{stmt.get_int64(0), stmt.get_text(1), stmt.get_text(2)};
      // The key is computed before push_back moves from the photo, so its path is still intact
      // here.
      listed->second[case_blind_name(sidecar_path(photo.path))].push_back(std::move(photo));
    }
  }
  auto same_name = listed->second.find(case_blind_name(sidecar));
  if (same_name == listed->second.end()) return found;
  SidecarFinder finder;
  for (const SidecarSharer& photo : same_name->second) {
    if (photo.photo_id == photo_id) continue;
    // The name only narrowed the list. The sidecar found for the photo is compared, or its
    // expected path when there is none, because names differing in case can be two separate files.
    const std::string theirs = finder.find(photo.path).value_or(sidecar_path(photo.path));
    if (same_file(file_identity_keys(theirs), keys)) found.push_back(photo);
  }
  return found;
}

SharedFieldConflicts shared_field_conflicts(Db& db, int64_t photo_id, const PendingEdits& pending,
                                            const std::vector<SidecarSharer>& sharers,
                                            const std::string& sidecar) {
  SharedFieldConflicts conflicts;
  std::string message;
  for (const SidecarSharer& sharer : sharers) {
    const PendingEdits theirs = pending_edits(db, sharer.photo_id);
    std::string labels;
    for (const EditableField& field : editable_fields()) {
      // A field pending for only one of the photos is no conflict and is left to be saved.
      if (!pending.has_field(field.key) || !theirs.has_field(field.key)) continue;
      if (same_cell_value(field_cell(db, photo_id, field), field_cell(db, sharer.photo_id, field))) continue;
      conflicts.fields.insert(field.key);
      labels += (labels.empty() ? "" : ", ") + label_of(field.key);
    }
    // Order and case don't count: "Sea, Sun" against "sun, sea" is no conflict.
    if (pending.keywords && theirs.keywords &&
        folded_names(photo_keyword_names(db, photo_id)) != folded_names(photo_keyword_names(db, sharer.photo_id))) {
      conflicts.fields.insert(std::string(kPendingKeywords));
      labels += (labels.empty() ? "" : ", ") + std::string("Keywords");
    }
    if (labels.empty()) continue;
    // With two conflicting sharers the parts are joined by "; ", each reading like "Keywords not
    // saved: a.jpg shares the sidecar a.xmp and has another value pending".
    message += (message.empty() ? "" : "; ") + labels + " not saved: " + sharer.filename +
               " shares the sidecar " +
               lossy_utf8(std::filesystem::path(sidecar).filename().string()) +
               " and has another value pending";
  }
  if (!message.empty()) conflicts.message = message;
  return conflicts;
}

void reread_sharers(Db& db, const std::vector<SidecarSharer>& sharers) {
  for (const SidecarSharer& sharer : sharers) reread_photo(db, sharer.photo_id, WriteMode::kSidecar);
}

}  // namespace phorvex
