#include "app/platform/regular_file.h"
#include "app/src/editing/save_photos.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <span>
#include <string_view>

#include "app/src/catalog/pending_edits.h"
#include "app/src/catalog/photo_keyword_links.h"
#include "app/src/catalog/listed_ids.h"
#include "app/src/catalog/photo_keyword_map.h"
#include "app/src/core/error.h"
#include "app/src/core/in_order_work.h"
#include "app/src/core/number_text.h"
#include "app/src/editing/disk_stamps.h"
#include "app/src/editing/file_claims.h"
#include "app/src/editing/save_turns.h"
#include "app/src/editing/editable_field.h"
#include "app/src/editing/exif_text_room.h"
#include "app/src/editing/exiftool_write.h"
#include "app/src/editing/iptc_text.h"
#include "app/src/editing/save_intent.h"
#include "app/src/editing/save_read_back.h"
#include "app/src/editing/shared_sidecar.h"
#include "app/src/editing/short_name_write.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/exiftool/exiftool_pool.h"
#include "app/src/exiftool/field_tags.h"
#include "app/src/exiftool/metadata_reader.h"
#include "app/src/core/savepoint.h"
#include "app/platform/quit_request.h"
#include "app/src/keywords/empty_keyword_list.h"
#include "app/src/keywords/keyword_changes.h"

namespace phorvex {

namespace {

// Photos planned and written together; a longer list is saved a batch after another, so what a
// save holds at once does not grow with the list.
constexpr size_t kSaveBatch = 64;

// Read-back runs of one batch going at once: one alone falls behind the writes running on the
// rest of the pool; more take processes from the writes.
constexpr size_t kReadBackRuns = 2;

std::optional<std::string> text_of(const std::optional<double>& v) {
  if (!v) return std::nullopt;
  return plain_number_text(*v);
}
std::optional<std::string> text_of(const std::optional<int64_t>& v) {
  if (!v) return std::nullopt;
  return std::to_string(*v);
}
std::optional<std::string> text_of(const std::optional<std::string>& v) { return v; }

// The value text of one editable field of the photo, or nothing when the column is NULL.
std::optional<std::string> field_text(const Photo& p, std::string_view key) {
  if (key == "lens") return text_of(p.lens);
  if (key == "focalLength") return text_of(p.focal_length);
  if (key == "aperture") return text_of(p.aperture);
  if (key == "shutterSpeed") return text_of(p.shutter_speed);
  if (key == "iso") return text_of(p.iso);
  if (key == "copyright") return text_of(p.copyright);
  if (key == "artist") return text_of(p.artist);
  if (key == "gpsLat") return text_of(p.gps_lat);
  if (key == "gpsLon") return text_of(p.gps_lon);
  if (key == "dateTaken") return text_of(p.date_taken);
  if (key == "title") return text_of(p.title);
  if (key == "caption") return text_of(p.caption);
  if (key == "rating") return text_of(p.rating);
  if (key == "colorLabel") return text_of(p.color_label);
  return std::nullopt;
}

// The hemisphere tag that goes with a coordinate tag in the file's own GPS block.
const char* hemisphere_tag(std::string_view key) {
  if (key == "gpsLat") return "GPSLatitudeRef";
  if (key == "gpsLon") return "GPSLongitudeRef";
  return nullptr;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> joined(std::vector<std::string> head, const std::vector<std::string>& mid,
                                const std::string& target) {
  head.insert(head.end(), mid.begin(), mid.end());
  head.push_back(target);
  return head;
}

// The file's own ISO field holds 16 bits: ExifTool quietly leaves a larger value unwritten and
// still ends with success, so the photo would pass for saved with its old ISO in the file. XMP
// (sidecar mode) has no such limit.
constexpr int64_t kMaxFileIso = 65535;

void refuse_unwritable_values(const Photo& photo, const PendingEdits& pending, WriteMode mode,
                              const ExifValue& record) {
  if (mode != WriteMode::kDirect) return;
  if (pending.has_field("iso") && photo.iso && *photo.iso > kMaxFileIso) {
    throw Error("ISO " + std::to_string(*photo.iso) + " can't be written into the file: its ISO " +
                "field holds at most " + std::to_string(kMaxFileIso) + " (sidecar mode can)");
  }
  // A Canon's own reckoning of the ISO (its maker notes' base and auto ISO) is what a read of the
  // file shows: an ISO written into EXIF would read back as the old one.
  if (pending.has_field("iso") && photo.iso) {
    const ExifValue* composite = record.is_object() ? record.find("Composite") : nullptr;
    const ExifValue* reckoned = composite && composite->is_object() ? composite->find("ISO") : nullptr;
    const std::optional<int64_t> read_iso = reckoned ? reckoned->integer_value() : std::nullopt;
    if (read_iso && *read_iso > 0 && *read_iso != *photo.iso) throw Error(maker_notes_iso_message());
  }
  // Texts edited while saving into sidecars were not measured against the file's EXIF block.
  std::vector<SavedText> texts;
  for (const FieldTags& field : field_tags()) {
    if (!is_exif_text_field(field.key)) continue;
    texts.push_back({field.key, field_text(photo, field.key), pending.has_field(field.key)});
  }
  check_exif_text_room_for_save(texts, record);
}

// What saving one photo writes, read from the catalog before any ExifTool run.
struct SavePlan {
  int64_t photo_id = 0;
  bool sidecar = false;
  std::string path;    // as ExifTool is given it
  std::string side;    // the sidecar's path (sidecar mode)
  std::string target;  // what the write run writes
  std::vector<std::string> fields;
  std::vector<std::string> cleared;  // keys of the fields the user cleared
  bool keywords_pending = false;
  KeywordEdit keyword_edit;          // the user's additions and removals
  PhotoStamps read_stamps;              // the file and sidecar as the catalog last read them
  // Direct mode, a file with IPTC: the texts written (by key), and whether its block is to be
  // converted to UTF-8 when text goes into it.
  std::vector<std::pair<std::string, std::string>> iptc_texts;
  bool iptc_to_utf8 = false;
  std::set<std::string> target_keys;    // the identity of what the runs write
  std::vector<SidecarSharer> sharers;   // the other photos whose sidecar the runs write
  SharedFieldConflicts conflicts;       // fields left unsaved: a sharer has another value pending
  SaveIntent intent;                    // what the runs write, recorded before they run
  SaveExpectation expect;               // what the written file or sidecar must hold (read back)
};

// What the plan writes, for the intent record (save_intent.h).
SaveIntent save_intent(Db& db, const SavePlan& plan, const PendingEdits& pending, const Photo& photo) {
  SaveIntent intent;
  intent.photo_id = plan.photo_id;
  intent.mode = plan.sidecar ? WriteMode::kSidecar : WriteMode::kDirect;
  for (const FieldTags& field : field_tags()) {
    if (pending.has_field(field.key)) intent.fields.emplace_back(field.key, field_cell(db, plan.photo_id, field.key));
  }
  if (plan.keywords_pending) {
    intent.keywords = photo_keyword_names(db, plan.photo_id);
    // A keyword is kept when the photo still has it in any ASCII case.
    auto ascii_lower = [](std::string text) {
      for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return text;
    };
    std::set<std::string> now;
    for (const std::string& k : photo.keywords) now.insert(ascii_lower(k));
    for (const std::string& k : plan.keyword_edit.before.value_or(std::vector<std::string>{})) {
      if (!now.count(ascii_lower(k))) intent.removed_keywords.push_back(k);
    }
  }
  intent.stamps = plan.read_stamps;
  return intent;
}

// The photo's record as the catalog last read it (direct mode decides from it which of a field's
// tags the file holds).
ExifValue stored_record(Db& db, int64_t photo_id) {
  auto stmt = db.prepare("SELECT raw_exif_json FROM photos WHERE id = ?1");
  stmt.bind(1, photo_id);
  if (!stmt.step() || stmt.column_type(0) != SQLITE_TEXT) return ExifValue();
  try {
    return parse_exif_json(stmt.get_text(0));
  } catch (const Error&) {
    return ExifValue();
  }
}

SavePlan plan_save(Db& db, int64_t photo_id, WriteMode mode, SidecarSharing& sharing) {
  Photo photo = load_photo(db, photo_id);
  PendingEdits pending = pending_edits(db, photo_id);
  const ExifValue stored = stored_record(db, photo_id);
  const ExifValue none;
  const ExifValue& record = mode == WriteMode::kDirect ? stored : none;
  refuse_unwritable_values(photo, pending, mode, record);
  SavePlan plan;
  plan.photo_id = photo_id;
  plan.sidecar = mode == WriteMode::kSidecar;
  plan.path = exiftool_path_arg(photo.path);
  plan.side = sidecar_to_write(plan.path);
  if (plan.sidecar) {
    plan.sharers = sharing.sharers(db, photo_id, plan.side);
    plan.conflicts = shared_field_conflicts(db, photo_id, pending, plan.sharers, plan.side);
    for (const std::string& key : plan.conflicts.fields) pending.fields.erase(key);
    if (plan.conflicts.fields.count(std::string(kPendingKeywords))) pending.keywords = false;
  }
  plan.fields = field_arguments(photo, pending, mode, record);
  for (const FieldTags& field : field_tags()) {
    if (pending.has_field(field.key) && !field_text(photo, field.key)) plan.cleared.emplace_back(field.key);
  }
  plan.target = plan.sidecar ? plan.side : plan.path;
  plan.keywords_pending = pending.keywords;
  if (pending.keywords) {
    plan.keyword_edit = KeywordEdit{pending_file_keywords(db, photo_id), photo.keywords};
  }
  plan.read_stamps = photo_stamps_in_catalog(db, photo_id);
  if (mode == WriteMode::kDirect && holds_iptc(record)) {
    plan.iptc_to_utf8 = iptc_needs_utf8(record);
    for (const FieldTags& field : field_tags()) {
      const std::optional<std::string> text = field_text(photo, field.key);
      if (pending.has_field(field.key) && text) plan.iptc_texts.emplace_back(field.key, *text);
    }
  }
  plan.expect.sidecar = plan.sidecar;
  plan.expect.iptc_text = !plan.iptc_texts.empty();
  for (const FieldTags& field : field_tags()) {
    if (!pending.has_field(field.key)) continue;
    plan.expect.fields.push_back({std::string(field.key), field_text(photo, field.key),
                                  stored_field_values(stored, field.key)});
  }
  plan.target_keys = file_identity_keys(plan.target);
  plan.intent = save_intent(db, plan, pending, photo);
  return plan;
}

// What one photo's runs did: the first failure, the stamps of the photo's file and sidecar when a
// run wrote one of them (also before a later check failed: the catalog then still describes them),
// and the keyword list the written file or sidecar holds now when the keywords were written.
struct Written {
  std::optional<std::string> error;
  std::optional<PhotoStamps> stamps;
  std::optional<std::vector<std::string>> keywords;
  std::vector<std::string> warnings;
  bool wrote = false;  // a run wrote the file or sidecar: the photo counts as updated
  // The quit ended a run under way: the photo is neither saved nor failed and keeps its edits.
  bool stopped = false;
};

// The argument that gives a sidecar's keyword list an empty entry.
constexpr std::string_view kEmptyKeywordEntry = "-XMP-dc:Subject+^=";

// "-Tag=": an argument that removes a tag and writes nothing.
bool is_removal(const std::string& argument) {
  return argument.ends_with("=") && !argument.ends_with("^=") && argument.find("+=") == std::string::npos;
}

std::string field_label(std::string_view key) {
  if (key == kPendingKeywords) return "Keywords";
  const FieldTags* field = field_tags_of(key);
  return field ? std::string(field->label) : std::string(key);
}

// The fields the user cleared that still read as a value after the write, and a removed keyword
// that is still listed. Throws Error naming them: such a save would come back on the next read.
void check_clears(const SavePlan& plan, const KeywordWrite& keywords) {
  if (plan.cleared.empty() && keywords.removed.empty()) return;
  MetadataRead read = read_metadata(plan.path, !plan.sidecar);
  std::vector<std::string> still;
  auto check = [&](std::string_view key, bool has_value) {
    if (has_value) still.push_back(field_label(key));
  };
  for (const std::string& key : plan.cleared) {
    const ExifData& d = read.data;
    if (key == "lens") check(key, d.lens.has_value());
    if (key == "focalLength") check(key, d.focal_length.has_value());
    if (key == "aperture") check(key, d.aperture.has_value());
    if (key == "shutterSpeed") check(key, d.shutter_speed.has_value());
    if (key == "iso") check(key, d.iso.has_value());
    if (key == "copyright") check(key, d.copyright.has_value());
    if (key == "artist") check(key, d.artist.has_value());
    if (key == "gpsLat") check(key, d.gps_lat.has_value());
    if (key == "gpsLon") check(key, d.gps_lon.has_value());
    if (key == "dateTaken") check(key, d.date_taken.has_value());
    if (key == "title") check(key, d.title.has_value());
    if (key == "caption") check(key, d.caption.has_value());
    if (key == "rating") check(key, d.rating.has_value());
    if (key == "colorLabel") check(key, d.color_label.has_value());
  }
  check(kPendingKeywords, lists_any_of(read.keywords, keywords.removed));
  if (still.empty()) return;
  std::string names;
  for (const std::string& name : still) names += (names.empty() ? "" : ", ") + name;
  if (plan.sidecar) {
    throw Error(names + " can't be cleared in the sidecar: the photo's own value would show " +
                "again (direct mode can clear it from the photo)");
  }
  throw Error(names + " couldn't be cleared: the file keeps a copy that ExifTool can't remove");
}

// The photo's ExifTool runs, in their order, up to the first failure: the keyword lists read when
// the keywords changed, one write run with every field and keyword change, its read-back
// (save_read_back.h, read with the batch's other photos through `reads`), and a read when
// something was cleared. A sidecar is created holding only what the run writes. Nothing when a
// request to stop came before the write run began (its keyword work can be long): the photo is
// left as it was, its edits pending. A write still running when the quit came is ended after a
// short grace (kQuitGrace) and the photo answered as stopped.
std::optional<Written> write_plan(const SavePlan& plan, ReadBacks& reads) {
  Written written;
  if (plan.fields.empty() && !plan.keywords_pending) return written;
  // Nothing else in the process writes or moves these files while they are written.
  FileClaims::Claim claim = FileClaims::global().claim({plan.path, plan.side});
  bool file_written = false;
  bool files_checked = false;
  try {
    // Another program's change since the read, or a photo gone, is never written over: neither
    // the photo nor a sidecar for it is touched, and the edits stay pending.
    refuse_changed_on_disk(plan.read_stamps, plan.path);
    files_checked = true;  // unchanged, or only their change time moved: restamped below
    // ExifTool would wait on a FIFO or a device for good, and the catalog with it.
    refuse_special_file(plan.path);
    if (plan.sidecar) refuse_special_file(plan.side);
    const bool side_exists = plan.sidecar && exists(plan.side);
    KeywordWrite keywords;
    KeywordLists target;
    std::optional<KeywordLists> photo;
    if (plan.keywords_pending) {
      if (side_exists || !plan.sidecar) target = read_keyword_lists(plan.target);
      if (plan.sidecar) photo = read_keyword_lists(plan.path);
      keywords = keyword_write(plan.keyword_edit, target, photo);
    }
    std::vector<WrittenText> texts;
    for (const auto& [key, text] : plan.iptc_texts) texts.push_back({key, text});
    std::vector<std::string> changes;
    // A change of IPTC keywords that are not plain ASCII rewrites them too: they are kept as UTF-8
    // only once the block says so.
    const bool iptc_keywords_change = std::any_of(keywords.arguments.begin(), keywords.arguments.end(),
                                                  [](const std::string& a) { return a.starts_with("-IPTC:"); });
    const bool iptc_non_ascii = target.iptc && std::any_of(target.iptc->begin(), target.iptc->end(), [](const std::string& k) {
      return std::any_of(k.begin(), k.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    });
    if (plan.iptc_to_utf8 &&
        (has_iptc_copy(texts) || !keywords.iptc_added.empty() || (iptc_keywords_change && iptc_non_ascii))) {
      // New text goes into an IPTC block not marked UTF-8: the whole block becomes UTF-8, its
      // keywords (when they change) written as the new list.
      const bool whole_list = plan.keywords_pending && target.iptc;
      if (whole_list) keywords = keyword_write(plan.keyword_edit, target, photo, IptcKeywords::kWholeList);
      changes = iptc_utf8_arguments(whole_list, unmarked_iptc_is_utf8(plan.path), texts);
    }
    changes.insert(changes.end(), plan.fields.begin(), plan.fields.end());
    changes.insert(changes.end(), keywords.arguments.begin(), keywords.arguments.end());
    // A sidecar not yet there holds nothing to remove: removals alone create none.
    if (plan.sidecar && !side_exists && std::all_of(changes.begin(), changes.end(), is_removal)) changes.clear();
    // A sidecar's empty keyword list, which hides the photo's, outlasts the rewrite.
    if (plan.sidecar && side_exists && !changes.empty() && !plan.keywords_pending &&
        holds_empty_keyword_list(read_regular_file(plan.side, Links::kFollow))) {
      changes.emplace_back(kEmptyKeywordEntry);
    }
    if (!changes.empty()) {
      if (quit_requested()) return std::nullopt;
      std::vector<std::string> args;
      if (!plan.sidecar) {
        args = joined({}, changes, plan.target);
      } else if (side_exists) {
        args = joined({"-overwrite_original"}, changes, plan.target);
      }
      // Tens of thousands of keywords take ExifTool long to write: such a run gives way to the
      // quit, and ExifTool's replacement of the file never happens.
      ExifToolCommand write = exiftool_command_with_field_rules();
      write.ends_on_quit = true;
      std::vector<std::string> said;
      if (plan.sidecar && !side_exists) {
        said = write_new_sidecar(write, changes, plan.side);
      } else if (!plan.sidecar && needs_short_name_write(plan.target)) {
        said = write_through_short_name(write, changes, plan.target);
      } else {
        said = run_exiftool_write(write, args);
      }
      file_written = true;
      if (plan.sidecar && std::find(changes.begin(), changes.end(), kEmptyKeywordEntry) != changes.end()) {
        empty_sidecar_keyword_list(plan.side);
      }
      SaveExpectation expect = plan.expect;
      if (plan.keywords_pending) {
        expect.keywords = keywords.result;
        expect.gone_keywords = gone_keywords(target, keywords);
      }
      prove_save(reads, plan.target, expect, said);
      written.warnings = iptc_cut_warnings(texts, keywords.iptc_added);
    }
    if (plan.keywords_pending) written.keywords = keywords.result;
    check_clears(plan, keywords);
  } catch (const ProcessStopped&) {
    written.stopped = true;
    return written;
  } catch (const Error& e) {
    written.error = e.what();
  }
  if (file_written || files_checked) written.stamps = photo_stamps_after_own_write(plan.path, plan.read_stamps);
  written.wrote = file_written;
  return written;
}

// How a photo's save ended in the catalog: its failure, if any, and the catalog's own failure
// (its disk full or read-only), which ends the save of the photos after it. A photo whose files
// were written before the catalog failed is answered as written: its intent record stays, and
// the next start or save records it.
struct FinishedSave {
  std::optional<std::string> error;
  std::optional<std::string> catalog_failure;
};

// Puts a photo's save into the catalog: a saved photo has nothing pending but the fields a photo
// sharing its sidecar holds another value for; the stamps of written files are kept either way,
// and the photos sharing a written sidecar are read again. When the catalog can't record it, the
// edits stay pending (the file holds them too, so saving again later changes nothing more).
FinishedSave finish_save(Db& db, const SavePlan& plan, const Written& written) {
  const int64_t photo_id = plan.photo_id;
  try {
    with_savepoint(db, [&] {
      // Fields edited while the files were written stay pending over what was written.
      if (!written.error) record_written(db, plan.intent, written.keywords.value_or(std::vector<std::string>{}));
      if (written.stamps) write_photo_stamps(db, photo_id, *written.stamps);
      clear_save_intent(db, photo_id);
    });
  } catch (const Error& e) {
    leave_save_intent(photo_id);
    if (catalog_file_failed(e)) {
      return FinishedSave{written.error, std::string(e.what())};
    }
    if (!written.error) return FinishedSave{std::string(e.what()), std::nullopt};
  }
  if (written.stamps && plan.sidecar) {
    try {
      reread_sharers(db, plan.sharers);
    } catch (const Error&) {
      // A photo left unread keeps its former stamps: its next save asks for a rescan.
    }
  }
  return FinishedSave{written.error ? written.error : plan.conflicts.message, std::nullopt};
}

// Refuses the save when the catalog can't be written (opened read-only, on a read-only or full
// disk): found by a write that is undone at once, before any photo file is touched, so that no
// file ends up holding edits that the catalog still shows as pending.
void refuse_unwritable_catalog(Db& db) {
  db.execute_batch("SAVEPOINT save_write_check");
  try {
    db.execute_batch(
        "INSERT INTO app_settings (key, value) VALUES ('save_write_check', '')\n"
        "    ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  } catch (const Error&) {
    try {
      if (db.in_transaction()) {
        db.execute_batch("ROLLBACK TO save_write_check; RELEASE save_write_check");
      }
    } catch (const Error&) {
    }
    throw;
  }
  db.execute_batch("ROLLBACK TO save_write_check; RELEASE save_write_check");
}

std::string failure_filename(Db& db, int64_t photo_id) {
  try {
    auto stmt = db.prepare("SELECT filename FROM photos WHERE id = ?1");
    stmt.bind(1, photo_id);
    if (stmt.step()) return stmt.get_text(0);
  } catch (const Error&) {
  }
  return "photo #" + std::to_string(photo_id);
}

}  // namespace

std::vector<int64_t> dirty_photo_ids(Db& db) {
  auto stmt = db.prepare("SELECT id FROM photos WHERE dirty = 1");
  return query_all(stmt, [](Statement& s) { return s.get_int64(0); });
}

nlohmann::ordered_json SaveResult::to_json() const {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& f : failures) {
    list.push_back({{"photoId", f.photo_id}, {"filename", f.filename}, {"error", f.error}});
  }
  nlohmann::ordered_json notes = nlohmann::ordered_json::array();
  for (const auto& w : warnings) {
    notes.push_back({{"photoId", w.photo_id}, {"filename", w.filename}, {"warning", w.warning}});
  }
  nlohmann::ordered_json answer{{"updated", updated}, {"failures", std::move(list)}, {"warnings", std::move(notes)}};
  if (stopped) answer["stopped"] = *stopped;
  return answer;
}

std::vector<std::string> field_arguments(const Photo& photo, const PendingEdits& pending,
                                         WriteMode mode, const ExifValue& record) {
  std::vector<std::string> args;
  auto add = [&](std::string_view tag, std::string_view op, const std::string& text) {
    args.push_back("-" + std::string(tag) + std::string(op) + text);
  };
  for (const FieldTags& field : field_tags()) {
    if (!pending.has_field(field.key)) continue;  // the file holds it already
    const std::optional<std::string> text = field_text(photo, field.key);
    if (mode == WriteMode::kSidecar) {
      if (text) {
        add(field.sidecar, "=", *text);
      } else if (field.sidecar_empty_clears) {
        // An empty value, not a missing one: the photo's own value must not show through.
        for (std::string_view tag : field.clear) add(tag, "=", "");
        add(field.sidecar, "^=", "");
      } else {
        for (std::string_view tag : field.clear) add(tag, "=", "");
      }
      continue;
    }
    if (!text) {
      for (std::string_view tag : field.clear) add(tag, "=", "");
      continue;
    }
    for (std::string_view tag : field.write) add(tag, "=", *text);
    for (const FieldTags::WhereHeld& held : field.write_where_held) {
      const ExifValue* group = record.is_object() ? record.find(held.group) : nullptr;
      if (!group || !group->is_object()) continue;
      if (!held.held_tag.empty() && !group->find(held.held_tag)) continue;
      add(held.tag, "=", *text);
    }
    // ExifTool stores the file's own GPS coordinates without sign; the hemisphere goes beside
    // them (a signed value picks it).
    if (const char* hemisphere = hemisphere_tag(field.key)) add(hemisphere, "=", *text);
    if (field.key == "rating") {
      const std::string percent = std::to_string(rating_percent(std::strtol(text->c_str(), nullptr, 10)));
      for (const auto& [group, tag] : {std::pair{"EXIF", "EXIF:RatingPercent"}, {"XMP", "XMP-microsoft:RatingPercent"}}) {
        const ExifValue* held = record.is_object() ? record.find(group) : nullptr;
        if (held && held->is_object() && held->find("RatingPercent")) add(tag, "=", percent);
      }
    }
  }
  return args;
}

namespace {

// The catalog as a save uses it: a step at a time, each under the catalog lock and none across
// an ExifTool run (the lock is taken per step when the save has the catalog state; a caller that
// holds the lock already gives its connection).
class CatalogSteps {
 public:
  explicit CatalogSteps(Db& db) : db_(&db) {}
  explicit CatalogSteps(CatalogState& state) : state_(&state) {}

  template <typename F>
  decltype(auto) operator()(F&& step) {
    if (db_) return std::forward<F>(step)(*db_);
    return state_->db.with(std::forward<F>(step));
  }

  // Whether the lock is taken step by step (the save's caller doesn't hold it throughout).
  bool per_step() const { return state_ != nullptr; }

 private:
  Db* db_ = nullptr;
  CatalogState* state_ = nullptr;
};

SaveResult save_distinct(CatalogSteps& step, const std::vector<int64_t>& photo_ids, WriteMode mode) {
  SaveResult result;
  if (photo_ids.empty()) return result;
  step([&](Db& db) {
    // A catalog that can't record a save is found before any file is written.
    refuse_unwritable_catalog(db);
    // Saves an earlier run began and could not record.
    settle_interrupted_saves(db);
  });
  // Set when the catalog itself failed (its disk full): the photos after it are not written,
  // since the catalog could not record them either.
  std::optional<std::string> catalog_failure;
  // A photo with nothing to write is saved (nothing stays pending) but not counted as updated.
  auto record = [&](int64_t id, const std::optional<std::string>& error,
                    const std::vector<std::string>& warnings = {}, bool wrote = true) {
    if (error) {
      result.failures.push_back(SaveFailure{id, step([&](Db& db) { return failure_filename(db, id); }), *error});
      return;
    }
    if (wrote) ++result.updated;
    for (const std::string& warning : warnings) {
      result.warnings.push_back(SaveWarning{id, step([&](Db& db) { return failure_filename(db, id); }), warning});
    }
  };

  SidecarSharing sharing;
  auto finish = [&](const SavePlan& plan, const Written& written) {
    FinishedSave finished = step([&](Db& db) { return finish_save(db, plan, written); });
    if (finished.catalog_failure) catalog_failure = finished.catalog_failure;
    return finished.error;
  };
  // The photo's plan and its intent record, as one unit.
  auto plan_one = [&](Db& db, int64_t id) {
    return with_savepoint(db, [&] {
      SavePlan plan = plan_save(db, id, mode, sharing);
      record_save_intent(db, plan.intent);
      return plan;
    });
  };
  // A photo whose intent was recorded but whose runs never began.
  auto not_begun = [&](int64_t id) {
    leave_save_intent(id);
    try {
      step([&](Db& db) { clear_save_intent(db, id); });
    } catch (const Error&) {
      // The next start or save finds the files as they were and drops the entry.
    }
  };
  // A photo whose write the quit ended: it stays pending and its intent record stays, so the
  // next start finds what the files hold (as they were, or as written when ExifTool had just
  // replaced them) and clears what the killed run left beside them.
  auto ended_by_quit = [&](int64_t id) { leave_save_intent(id); };
  // A batch at a time: a long list never holds more than one batch's plans, and a request to
  // stop (the application quitting) ends the save between two photos.
  for (size_t first = 0; first < photo_ids.size() && !quit_requested(); first += kSaveBatch) {
    const std::span<const int64_t> batch(photo_ids.data() + first,
                                         std::min(kSaveBatch, photo_ids.size() - first));
    // Another save busy with some of these photos is waited for; they are planned once it has
    // recorded them, so what it saved is no longer pending here.
    std::optional<SaveTurns::Turn> turn;
    if (step.per_step()) turn.emplace(SaveTurns::global().take(batch));
    // The batch's plans and intents first, in one step.
    std::vector<std::optional<SavePlan>> plans(batch.size());
    std::vector<std::optional<std::string>> plan_errors(batch.size());
    bool shared_target = false;
    std::set<std::string> target_keys;  // every planned target's identity keys
    step([&](Db& db) {
      for (size_t i = 0; i < batch.size() && !catalog_failure; ++i) {
        try {
          plans[i] = plan_one(db, batch[i]);
          shared_target |= same_file(plans[i]->target_keys, target_keys);
          target_keys.insert(plans[i]->target_keys.begin(), plans[i]->target_keys.end());
        } catch (const Error& e) {
          plan_errors[i] = e.what();
          if (catalog_file_failed(e)) catalog_failure = e.what();
        }
      }
    });
    auto halted = [&] { return quit_requested() || catalog_failure.has_value(); };
    ReadBacks reads(kReadBackRuns);  // the batch's written files are read back together

    if (shared_target) {
      // Two rows reaching one file (through a link), or two photos sharing one sidecar: one
      // after another, each planned after the one before it was saved.
      for (size_t i = 0; i < batch.size(); ++i) {
        if (plans[i]) not_begun(batch[i]);
      }
      for (int64_t id : batch) {
        if (quit_requested()) return result;
        if (catalog_failure) {
          record(id, catalog_failure);
          continue;
        }
        std::optional<std::string> error;
        std::vector<std::string> warnings;
        bool wrote = false;
        try {
          const SavePlan plan = step([&](Db& db) { return plan_one(db, id); });
          std::optional<Written> begun = write_plan(plan, reads);
          if (!begun) {
            not_begun(id);
            return result;
          }
          if (begun->stopped) {
            ended_by_quit(id);
            return result;
          }
          Written& written = *begun;
          warnings = written.warnings;
          wrote = written.wrote;
          error = finish(plan, written);
        } catch (const Error& e) {
          error = e.what();
          if (catalog_file_failed(e)) catalog_failure = e.what();
        }
        record(id, error, warnings, wrote);
      }
      continue;
    }

    // Each file has its own runs, so different photos are written at once; the catalog follows
    // in the photos' order.
    std::atomic<bool> halt{halted()};
    InOrderWork<std::optional<Written>> writes(
        batch.size(),
        [&](size_t i) -> std::optional<Written> {
          if (halt.load() || quit_requested()) return std::nullopt;  // not begun
          if (!plans[i]) return Written{plan_errors[i], std::nullopt, std::nullopt, {}};
          return write_plan(*plans[i], reads);
        },
        ExifToolPool::global().size_limit());
    for (size_t i = 0; i < batch.size(); ++i) {
      std::optional<Written> written = writes.take(i);
      if (!written) {
        // Not begun: after a catalog failure it fails with it; after a request to stop it stays
        // pending. A photo begun just before the stop is still put into the catalog.
        if (plans[i]) not_begun(batch[i]);
        if (catalog_failure) record(batch[i], catalog_failure);
        continue;
      }
      if (written->stopped) {
        ended_by_quit(batch[i]);
        continue;
      }
      record(batch[i], plans[i] ? finish(*plans[i], *written) : written->error, written->warnings, written->wrote);
      if (halted()) halt.store(true);
    }
  }
  return result;
}

// A photo listed twice is saved once; a list longer than the catalog's photos is refused. A save
// that a request to stop ended early says how far it came.
SaveResult save_in_steps(CatalogSteps& step, const std::vector<int64_t>& listed_ids, WriteMode mode) {
  const std::vector<int64_t> photo_ids =
      step([&](Db& db) { return ListedIds::photos(db, listed_ids).ids(); });
  SaveResult result = save_distinct(step, photo_ids, mode);
  const uint64_t handled = result.updated + result.failures.size();
  if (quit_requested() && handled < photo_ids.size()) {
    result.stopped = stopped_after("save", handled, photo_ids.size(), "photos");
  }
  return result;
}

}  // namespace

SaveResult save_photos_inner(Db& db, const std::vector<int64_t>& listed_ids, WriteMode mode) {
  CatalogSteps steps(db);
  return save_in_steps(steps, listed_ids, mode);
}

nlohmann::ordered_json save_photos(CatalogState& state, const std::vector<int64_t>& photo_ids) {
  const WriteMode mode = state.db.with([](Db& db) { return read_write_mode(db); });
  CatalogSteps steps(state);
  return save_in_steps(steps, photo_ids, mode).to_json();
}

nlohmann::ordered_json save_all_dirty(CatalogState& state) {
  const auto [ids, mode] = state.db.with([](Db& db) { return std::make_pair(dirty_photo_ids(db), read_write_mode(db)); });
  CatalogSteps steps(state);
  return save_in_steps(steps, ids, mode).to_json();
}

}  // namespace phorvex
