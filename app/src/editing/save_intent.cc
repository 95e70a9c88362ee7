/*
 * Keeps a journal of saves in the catalog and reconciles it with the files on disk.
 * record_save_intent turns an intent into JSON columns and marks the photo in flight in memory;
 * after the write, record_written updates the pending record and clear_save_intent drops both
 * entry and mark. settle_interrupted_saves takes the entries without a mark, reads their files
 * back and, on a match, goes through the same record_written as a normal save. The mark is process
 * memory, not catalog data, so a rollback doesn't undo it and a restart begins with none.
 */
#include "app/src/editing/save_intent.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <iostream>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

#include "app/src/catalog/photo_keyword_links.h"
#include "app/src/catalog/photo_keyword_map.h"
#include "app/src/core/savepoint.h"
#include "app/src/editing/disk_stamps.h"
#include "app/src/editing/editable_field.h"
#include "app/src/editing/file_claims.h"
#include "app/src/exiftool/metadata_reader.h"
#include "app/src/exiftool/sidecar_file.h"

namespace phorvex {

namespace {

using Json = nlohmann::json;

// The photos whose saves are writing now in this process: their entries are not interrupted.
struct InFlight {
  std::mutex mu;
  // Guarded by `mu`. Being a set, marking a photo twice or erasing an absent one is harmless, so
  // leave_save_intent may come before clear_save_intent for the same photo.
  std::set<int64_t> ids;
};

// The set is allocated once and never deleted, so a thread still saving while the process exits
// can't reach a destroyed mutex.
InFlight& in_flight() {
  static InFlight* set = new InFlight;
  return *set;
}

void mark(int64_t photo_id, bool flying) {
  InFlight& f = in_flight();
  std::lock_guard<std::mutex> lock(f.mu);
  if (flying) {
    f.ids.insert(photo_id);
  } else {
    f.ids.erase(photo_id);
  }
}

bool is_in_flight(int64_t photo_id) {
  InFlight& f = in_flight();
  std::lock_guard<std::mutex> lock(f.mu);
  return f.ids.count(photo_id) > 0;
}

Json cell_json(const CellValue& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return nullptr;
}

// Integers are tested first because is_number() is true for them as well. The kind survives the
// round trip: an aperture of 8.0 is dumped as "8.0" and comes back as a double, an ISO of 100 as
// an int64_t. Anything else, null included, becomes the NULL cell.
CellValue json_cell(const Json& j) {
  if (j.is_number_integer()) return j.get<int64_t>();
  if (j.is_number()) return j.get<double>();
  if (j.is_string()) return j.get<std::string>();
  return std::monostate{};
}

Json stamp_json(const std::optional<FileStamp>& stamp) {
  if (!stamp) return nullptr;
  auto opt = [](const auto& v) { return v ? Json(*v) : Json(nullptr); };
  return Json{{"size", opt(stamp->size)},         {"mtime", opt(stamp->mtime)},
              {"mtime_ns", opt(stamp->mtime_ns)}, {"ctime_ns", opt(stamp->ctime_ns)},
              {"inode", opt(stamp->inode)},       {"digest", opt(stamp->digest)}};
}

std::optional<FileStamp> json_stamp(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  // A missing or non-integer member becomes an empty optional. contains() has to come first:
  // operator[] on a const Json is undefined for an absent key.
  auto num = [&](const char* k) -> std::optional<int64_t> {
    return j.contains(k) && j[k].is_number_integer() ? std::optional<int64_t>(j[k].get<int64_t>()) : std::nullopt;
  };
  FileStamp s{num("size"), num("mtime"), num("mtime_ns"), num("ctime_ns"), num("inode"), std::nullopt};
  if (j.contains("digest") && j["digest"].is_string()) s.digest = j["digest"].get<std::string>();
  return s;
}

std::vector<std::string> string_list(const Json& j) {
  std::vector<std::string> out;
  if (!j.is_array()) return out;
  for (const Json& item : j) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

// Changes only the bytes A to Z and ignores the locale, so "Tokyo" equals "tokyo" while "Éclair"
// and "éclair" stay two keywords.
std::string lower_ascii(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

bool lists(const std::vector<std::string>& list, const std::string& keyword) {
  const std::string wanted = lower_ascii(keyword);
  for (const std::string& k : list) {
    if (lower_ascii(k) == wanted) return true;
  }
  return false;
}

CellValue cell(const std::optional<std::string>& v) { return v ? CellValue(*v) : CellValue(); }
CellValue cell(const std::optional<double>& v) { return v ? CellValue(*v) : CellValue(); }
CellValue cell(const std::optional<int64_t>& v) { return v ? CellValue(*v) : CellValue(); }

// The value a read of the files gives the field `key`.
CellValue read_value(const ExifData& d, std::string_view key) {
  // A field that can be saved needs its line here. Without one it reads as NULL, and an entry that
  // wrote a value into it would never be recognised as this program's own write.
  if (key == "lens") return cell(d.lens);
  if (key == "focalLength") return cell(d.focal_length);
  if (key == "aperture") return cell(d.aperture);
  if (key == "shutterSpeed") return cell(d.shutter_speed);
  if (key == "iso") return cell(d.iso);
  if (key == "copyright") return cell(d.copyright);
  if (key == "artist") return cell(d.artist);
  if (key == "gpsLat") return cell(d.gps_lat);
  if (key == "gpsLon") return cell(d.gps_lon);
  if (key == "dateTaken") return cell(d.date_taken);
  if (key == "title") return cell(d.title);
  if (key == "caption") return cell(d.caption);
  if (key == "rating") return cell(d.rating);
  if (key == "colorLabel") return cell(d.color_label);
  return std::monostate{};
}

// The written value as it reads back: numbers stored as rationals or degrees, minutes and
// seconds come back within a hair of what was written.
bool reads_as(const CellValue& read, const CellValue& written) {
  const auto* r = std::get_if<double>(&read);
  const auto* w = std::get_if<double>(&written);
  // The tolerance is relative above 1 and absolute below it: a latitude of 48.85 may differ by
  // about 0.000049, a shutter speed of 0.002 by 0.000001. Cells that aren't both doubles go to
  // same_cell_value instead.
  if (r && w) return std::fabs(*r - *w) <= 1e-6 * std::max(1.0, std::fabs(*w));
  return same_cell_value(read, written);
}

// Whether the files, as read, hold exactly what the intent was to write.
bool holds(const MetadataRead& read, const SaveIntent& intent) {
  for (const auto& [key, value] : intent.fields) {
    if (!reads_as(read_value(read.data, key), value)) return false;
  }
  if (intent.keywords) {
    // Only presence is checked, so keywords that others added don't matter: a file listing
    // "travel" and "Other" satisfies an intent of "Travel", unless "Other" is among the removed
    // keywords.
    for (const std::string& k : *intent.keywords) {
      if (!lists(read.keywords, k)) return false;
    }
    for (const std::string& k : intent.removed_keywords) {
      if (lists(read.keywords, k)) return false;
    }
  }
  return true;
}

struct StoredIntent {
  SaveIntent intent;
  std::string path;
};

// Reads all entries into memory before returning, so the caller can delete entries while it walks
// the list. The join leaves out entries whose photo has no row, and supplies the path, which the
// intent itself doesn't store.
std::vector<StoredIntent> stored_intents(Db& db) {
  Statement select = db.prepare(
      "SELECT i.photo_id, i.mode, i.fields, i.keywords, i.removed_keywords, i.stamps, p.path\n"
      "    FROM photo_save_intents i JOIN photos p ON p.id = i.photo_id ORDER BY i.photo_id");
  return query_all(select, [](Statement& row) {
    StoredIntent s;
    SaveIntent& i = s.intent;
    i.photo_id = row.get_int64(0);
    i.mode = row.get_text(1) == "direct" ? WriteMode::kDirect : WriteMode::kSidecar;
    // With exceptions turned off, text that doesn't parse gives a discarded value that is neither
    // array nor object, so one damaged column doesn't end the listing of the other photos.
    const Json fields = Json::parse(row.get_text(2), nullptr, false);
    if (fields.is_array()) {
      for (const Json& f : fields) {
        if (f.is_array() && f.size() == 2 && f[0].is_string()) i.fields.emplace_back(f[0].get<std::string>(), json_cell(f[1]));
      }
    }
    // NULL means the save didn't write keywords at all; "[]" means it wrote an empty list. holds
    // and record_written treat the two differently.
    if (std::optional<std::string> keywords = row.get_optional_text(3)) {
      i.keywords = string_list(Json::parse(*keywords, nullptr, false));
    }
    i.removed_keywords = string_list(Json::parse(row.get_text(4), nullptr, false));
    const Json stamps = Json::parse(row.get_text(5), nullptr, false);
    if (stamps.is_object()) {
      i.stamps.photo = json_stamp(stamps.value("photo", Json()));
      i.stamps.sidecar_known = stamps.value("sidecar_known", false);
      i.stamps.sidecar = json_stamp(stamps.value("sidecar", Json()));
    }
    s.path = row.get_text(6);
    return s;
  });
}

// What ExifTool left beside the photo or its sidecar when the save's run was killed: its
// temporary ("NAME_exiftool_tmp", empty or partly written), which makes every later write of that
// file fail. Removed only where an entry says this program was writing the file, only a regular
// file of this user's, and only while no work of this process holds the file.
void remove_killed_write_temporaries(const std::string& path) {
  const std::vector<std::string> files = {path, sidecar_to_write(path)};
  // Tried rather than waited for: if other work in this process holds either file, the temporary
  // may be its own and stays. The claim lasts until this function returns, covering the checks and
  // the removal.
  std::optional<FileClaims::Claim> claim = FileClaims::global().try_claim(files);
  if (!claim) return;
  for (const std::string& file : files) {
    const std::string temporary = file + "_exiftool_tmp";
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link called "Canon.jpg_exiftool_tmp" isn't a
    // regular file here and is left alone.
    if (::lstat(temporary.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
      ::unlink(temporary.c_str());
    }
  }
}

// Leaves the in-flight mark alone; settling uses this directly, since the entries it handles have
// no mark.
void drop_entry(Db& db, int64_t photo_id) {
  db.prepare("DELETE FROM photo_save_intents WHERE photo_id = ?1").bind(1, photo_id).run();
}

}  // namespace

CellValue field_cell(Db& db, int64_t photo_id, std::string_view key) {
  // A column name can't be a bound parameter, so it is joined into the SQL; it comes from the
  // editable_field lookup, not from `key` itself.
  Statement select = db.prepare(std::string("SELECT ") + editable_field(key).column + " FROM photos WHERE id = ?1");
  select.bind(1, photo_id);
  return select.step() ? read_cell(select, 0) : CellValue();
}

void record_save_intent(Db& db, const SaveIntent& intent) {
  Json fields = Json::array();
  // Stored as an array of pairs, which keeps the order, such as
  // [["title","Written"],["iso",null]], where null stands for a cleared field.
  for (const auto& [key, value] : intent.fields) fields.push_back(Json::array({key, cell_json(value)}));
  const Json stamps = {{"photo", stamp_json(intent.stamps.photo)},
                       {"sidecar_known", intent.stamps.sidecar_known},
                       {"sidecar", stamp_json(intent.stamps.sidecar)}};
  Statement insert = db.prepare(
      "INSERT OR REPLACE INTO photo_save_intents\n"
      "    (photo_id, mode, fields, keywords, removed_keywords, stamps) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  insert.bind(1, intent.photo_id)
      .bind(2, intent.mode == WriteMode::kDirect ? "direct" : "sidecar")
      .bind(3, fields.dump())
      .bind(4, intent.keywords ? std::optional<std::string>(Json(*intent.keywords).dump()) : std::nullopt)
      .bind(5, Json(intent.removed_keywords).dump())
      .bind(6, stamps.dump());
  insert.run();
  // Marked only after the insert succeeded, so a failed insert sets no mark. From here on a settle
  // skips the photo until clear_save_intent or leave_save_intent is called; a path that forgets
  // both would keep the entry unsettled for the life of the process.
  mark(intent.photo_id, true);
}

void clear_save_intent(Db& db, int64_t photo_id) {
  drop_entry(db, photo_id);
  mark(photo_id, false);
}

void leave_save_intent(int64_t photo_id) { mark(photo_id, false); }

void record_written(Db& db, const SaveIntent& intent, const std::vector<std::string>& file_keywords) {
  const int64_t id = intent.photo_id;
  with_savepoint(db, [&] {
    // Compares what was written with what the catalog holds now. If "Written" went into the file
    // and the title has since become "Later", the title stays pending over "Written".
    for (const auto& [key, value] : intent.fields) note_file_value(db, id, key, value, field_cell(db, id, key));
    if (intent.keywords) {
      // The whole list is compared exactly, order and letter case included. Any difference counts
      // as an edit made during the write, and the row's list is then kept.
      const std::vector<std::string> catalog = photo_keyword_names(db, id);
      if (catalog == *intent.keywords) {
        // The row lists what the file or sidecar holds now: the user's list, and in a sidecar also
        // what another program or a photo sharing it added.
        write_photo_keywords(db, id, file_keywords);
        // Read after the field loop above, so the fields passed on are those this save has left
        // pending.
        const PendingEdits pending = pending_edits(db, id);
        clear_pending_edits(db, id, pending.fields);
      } else {
        note_file_keywords(db, id, file_keywords, catalog);
      }
    }
    // Comes last because the dirty flag follows from the pending record that the steps above
    // change.
    sync_dirty_flag(db, id);
  });
}

size_t settle_interrupted_saves(Db& db) {
  size_t saved = 0;
  for (const StoredIntent& stored : stored_intents(db)) {
    const SaveIntent& intent = stored.intent;
    // A running save removes its own entry when it finishes; settling it now would judge a file
    // that may be half written.
    if (is_in_flight(intent.photo_id)) continue;
    remove_killed_write_temporaries(stored.path);
    try {
      // Gone, or just as the save found it (the write never happened): nothing to settle.
      if (!file_stamp_on_disk(stored.path) || !changed_on_disk(intent.stamps, stored.path)) {
        drop_entry(db, intent.photo_id);
        continue;
      }
      // The mode stored with the entry decides how the files are read, not the current setting,
      // which may have changed since the save.
      const MetadataRead read = read_metadata(stored.path, intent.mode == WriteMode::kDirect);
      if (!holds(read, intent)) {
        // Not this save's write: the photo keeps its edits, and its stamps still say what the
        // save found, so the other program's change is refused until a rescan.
        drop_entry(db, intent.photo_id);
        continue;
      }
      // The pending record, the new stamps and the entry's removal succeed or fail together. Were
      // the entry dropped without the stamps, the next save would take this program's own write
      // for another program's change and refuse it.
      with_savepoint(db, [&] {
        record_written(db, intent, read.keywords);
        write_photo_stamps(db, intent.photo_id, photo_stamps_after_own_write(stored.path, intent.stamps));
        drop_entry(db, intent.photo_id);
      });
      // Counted once the savepoint has closed, so a photo whose recording failed isn't reported as
      // saved.
      ++saved;
    } catch (const Error& e) {
      // The failure is reported and the loop goes on, so one unreadable photo doesn't keep the
      // others from being settled.
      std::cerr << "could not settle the interrupted save of " << stored.path << ": " << e.what() << std::endl;
    }
  }
  return saved;
}

}  // namespace phorvex
