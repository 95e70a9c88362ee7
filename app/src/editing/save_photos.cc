#include "app/platform/regular_file.h"
#include "app/src/editing/save_photos.h"

#include <sys/stat.h>

#include <string_view>

#include "app/src/catalog/file_stamp.h"
#include "app/src/catalog/pending_edits.h"
#include "app/src/core/error.h"
#include "app/src/core/in_order_work.h"
#include "app/src/core/number_text.h"
#include "app/src/editing/file_claims.h"
#include "app/src/editing/editable_field.h"
#include "app/src/editing/exiftool_write.h"
#include "app/src/exiftool/exiftool_pool.h"
#include "app/src/exiftool/metadata_reader.h"
#include "app/src/core/savepoint.h"

namespace phorvex {

namespace {

constexpr const char* kKeywordTag = "XMP-dc:Subject";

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

void refuse_unwritable_values(const Photo& photo, const PendingEdits& pending, WriteMode mode) {
  if (mode == WriteMode::kDirect && pending.has_field("iso") && photo.iso &&
      *photo.iso > kMaxFileIso) {
    throw Error("ISO " + std::to_string(*photo.iso) + " can't be written into the file: its ISO " +
                "field holds at most " + std::to_string(kMaxFileIso) + " (sidecar mode can)");
  }
}

// What saving one photo writes, read from the catalog before any ExifTool run.
struct SavePlan {
  bool sidecar = false;
  std::string path;    // as ExifTool is given it
  std::string side;    // the sidecar's path (sidecar mode)
  std::string target;  // what the field and keyword runs write
  std::vector<std::string> fields;
  bool keywords_pending = false;
  std::vector<std::string> keywords;
  FileStamp read_stamp;                 // the file as the catalog last saw it
  std::set<std::string> target_keys;    // the identity of what the runs write
};

SavePlan plan_save(Db& db, int64_t photo_id, WriteMode mode) {
  Photo photo = load_photo(db, photo_id);
  const PendingEdits pending = pending_edits(db, photo_id);
  refuse_unwritable_values(photo, pending, mode);
  SavePlan plan;
  plan.fields = field_arguments(photo, pending, mode);
  plan.sidecar = mode == WriteMode::kSidecar;
  plan.path = exiftool_path_arg(photo.path);
  plan.side = sidecar_to_write(plan.path);
  // In sidecar mode every run after the first copy goes to the sidecar and replaces it in place.
  plan.target = plan.sidecar ? plan.side : plan.path;
  plan.keywords_pending = pending.keywords;
  plan.keywords = photo.keywords;
  plan.read_stamp = file_stamp_in_catalog(db, photo_id);
  plan.target_keys = file_identity_keys(plan.target);
  return plan;
}

// In direct mode a file that is no longer the one the catalog read (replaced, or written by
// another program) is not written: the catalog's other values would not describe it.
void refuse_changed_file(const SavePlan& plan) {
  if (plan.sidecar || !plan.read_stamp.size || !plan.read_stamp.mtime) return;
  std::optional<FileStamp> now = file_stamp_on_disk(plan.path);
  if (!now) return;  // ExifTool reports the missing file
  if (now->size != plan.read_stamp.size || now->mtime != plan.read_stamp.mtime) {
    throw Error(kChangedOnDiskMessage);
  }
}

bool writes_anything(const SavePlan& plan) {
  return !plan.fields.empty() || plan.keywords_pending || (plan.sidecar && !exists(plan.side));
}

// What one photo's runs did: the first failure, and the photo file's size and time when a run
// wrote it (also before a later run failed: the catalog then still describes the file).
struct Written {
  std::optional<std::string> error;
  std::optional<FileStamp> stamp;
};

// The photo's ExifTool runs, in their order, up to the first failure.
Written write_plan(const SavePlan& plan) {
  Written written;
  if (!writes_anything(plan)) return written;
  // Nothing else in the process writes or moves these files while they are written.
  FileClaims::Claim claim = FileClaims::global().claim({plan.path, plan.side});
  bool file_written = false;
  auto run = [&](const std::vector<std::string>& args) {
    run_exiftool_checked(args);
    file_written = !plan.sidecar;
  };
  try {
    // ExifTool would wait on a FIFO or a device for good, and the catalog with it.
    refuse_special_file(plan.path);
    if (plan.sidecar) refuse_special_file(plan.side);
    refuse_changed_file(plan);
    const std::vector<std::string> in_place =
        plan.sidecar ? std::vector<std::string>{"-overwrite_original"} : std::vector<std::string>{};
    if (plan.sidecar && !plan.fields.empty() && !exists(plan.side)) run({"-o", plan.side, plan.path});
    if (!plan.fields.empty()) run(joined(in_place, plan.fields, plan.target));
    if (plan.sidecar && !exists(plan.side)) run({"-o", plan.side, plan.path});

    if (plan.keywords_pending) {
      run(joined(in_place, {std::string("-") + kKeywordTag + "="}, plan.target));
      if (!plan.keywords.empty()) {
        std::vector<std::string> adds;
        for (const auto& keyword : plan.keywords) {
          adds.push_back(std::string("-") + kKeywordTag + "+=" + keyword);
        }
        run(joined(in_place, adds, plan.target));
      }
    }
  } catch (const Error& e) {
    written.error = e.what();
  }
  if (file_written) written.stamp = file_stamp_on_disk(plan.path);
  return written;
}

// Puts a photo's save into the catalog: a saved photo has nothing pending; a written file's size
// and time are kept either way. Answers the failure, if any.
std::optional<std::string> finish_save(Db& db, int64_t photo_id, const Written& written) {
  try {
    with_savepoint(db, [&] {
      if (!written.error) clear_pending_edits(db, photo_id);
      if (written.stamp) write_file_stamp(db, photo_id, *written.stamp);
    });
  } catch (const Error& e) {
    if (!written.error) return std::string(e.what());
  }
  return written.error;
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
  return {{"updated", updated}, {"failures", std::move(list)}};
}

std::vector<std::string> field_arguments(const Photo& photo, const PendingEdits& pending,
                                         WriteMode mode) {
  std::vector<std::string> args;
  for (const EditableField& field : editable_fields()) {
    if (!pending.has_field(field.key)) continue;  // the file holds it already
    const std::string text = field_text(photo, field.key).value_or("");
    args.push_back(std::string("-") + field.tag + "=" + text);
    // ExifTool stores the file's own GPS coordinates without sign; the hemisphere goes beside
    // them (a signed value picks it). Sidecars keep the sign in the coordinate itself.
    const char* hemisphere = hemisphere_tag(field.key);
    if (hemisphere && mode == WriteMode::kDirect) {
      args.push_back(std::string("-") + hemisphere + "=" + text);
    }
  }
  return args;
}

SaveResult save_photos_inner(Db& db, const std::vector<int64_t>& photo_ids, WriteMode mode) {
  SaveResult result;
  auto record = [&](int64_t id, const std::optional<std::string>& error) {
    if (error) {
      result.failures.push_back(SaveFailure{id, failure_filename(db, id), *error});
    } else {
      ++result.updated;
    }
  };

  // Every photo's plan first: the catalog is only read here.
  std::vector<std::optional<SavePlan>> plans(photo_ids.size());
  std::vector<std::optional<std::string>> plan_errors(photo_ids.size());
  bool shared_target = false;
  std::set<std::string> target_keys;  // every planned target's identity keys
  for (size_t i = 0; i < photo_ids.size(); ++i) {
    try {
      plans[i] = plan_save(db, photo_ids[i], mode);
      shared_target |= same_file(plans[i]->target_keys, target_keys);
      target_keys.insert(plans[i]->target_keys.begin(), plans[i]->target_keys.end());
    } catch (const Error& e) {
      plan_errors[i] = e.what();
    }
  }

  if (shared_target) {
    // A photo listed twice, two rows reaching one file (through a link), or two photos sharing
    // one sidecar: one after another, each planned after the one before it was saved.
    for (int64_t id : photo_ids) {
      std::optional<std::string> error;
      try {
        error = finish_save(db, id, write_plan(plan_save(db, id, mode)));
      } catch (const Error& e) {
        error = e.what();
      }
      record(id, error);
    }
    return result;
  }

  // Each file has its own runs, so different photos are written at once; the catalog follows in
  // the photos' order.
  InOrderWork<Written> writes(
      photo_ids.size(),
      [&](size_t i) -> Written {
        if (!plans[i]) return {plan_errors[i], std::nullopt};
        return write_plan(*plans[i]);
      },
      ExifToolPool::global().size_limit());
  for (size_t i = 0; i < photo_ids.size(); ++i) {
    Written written = writes.take(i);
    record(photo_ids[i], plans[i] ? finish_save(db, photo_ids[i], written) : written.error);
  }
  return result;
}

nlohmann::ordered_json save_photos(CatalogState& state, const std::vector<int64_t>& photo_ids) {
  return state.db.with(
      [&](Db& db) { return save_photos_inner(db, photo_ids, read_write_mode(db)).to_json(); });
}

nlohmann::ordered_json save_all_dirty(CatalogState& state) {
  return state.db.with([&](Db& db) {
    std::vector<int64_t> ids = dirty_photo_ids(db);
    return save_photos_inner(db, ids, read_write_mode(db)).to_json();
  });
}

}  // namespace phorvex
