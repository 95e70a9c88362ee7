#include "app/src/editing/rename_photos.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include "app/platform/user_messages.h"
#include "app/src/catalog/listed_ids.h"
#include "app/src/catalog/photo.h"
#include "app/src/catalog/rename_journal.h"
#include "app/src/core/error.h"
#include "app/src/core/savepoint.h"
#include "app/src/core/unicode_text.h"
#include "app/src/core/utf8.h"
#include "app/src/editing/disk_stamps.h"
#include "app/src/editing/exiftool_write.h"
#include "app/src/editing/file_claims.h"
#include "app/src/editing/no_replace_move.h"
#include "app/src/editing/short_name_write.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/exiftool/metadata_reader.h"
#include "app/src/exiftool/sidecar_file.h"
#include "app/platform/blocking_job.h"
#include "app/platform/quit_request.h"
#include "app/platform/regular_file.h"
#include "app/src/trash/companion_files.h"

namespace phorvex {

namespace {

bool entry_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

struct RenamePlanItem {
  int64_t photo_id = 0;
  std::string new_filename;  // relative to the photo's folder
};

// What the file stage did with one photo, and what put_back_rename needs to undo it.
struct RenameFileResult {
  int64_t photo_id = 0;
  std::string old_path;
  std::string new_path;
  SidecarStep sidecar = SidecarStep::kNone;
  std::string old_sidecar;
  std::string new_sidecar;
  bool sidecar_moved = false;   // or copied, as `sidecar` says
  bool sidecar_created = false;
  bool backup_made = false;     // ExifTool's "_original" of the new name, made by this rename
  bool joins_sidecar = false;   // the new sidecar is there already with the same values as the old

  // The entry written before the first move; what the rename is about to make at the new name is
  // told by what is not there yet.
  RenameJournalEntry journal_entry(WriteMode mode) const {
    RenameJournalEntry entry{photo_id, old_path, new_path, sidecar, old_sidecar, new_sidecar};
    entry.makes_sidecar = mode == WriteMode::kSidecar && sidecar == SidecarStep::kNone && !joins_sidecar &&
                          !entry_exists(new_sidecar);
    entry.makes_backup = mode == WriteMode::kDirect && !entry_exists(new_path + "_original");
    return entry;
  }
};


// A name that stays inside the folder and reaches the system whole.
bool is_plain_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// A name ExifTool gives the backup copy of a file ("IMG_1.jpg_original"): a file under it is taken
// for the backup of the file without the ending, and leaves with that file.
bool is_backup_name(const std::string& name) { return name.ends_with("_original"); }

// A photo this batch has renamed: where it is now, and the sidecar it had under its old name.
struct RenamedInBatch {
  std::string new_path;
  std::string old_sidecar;
};

// The letter-case-blind key of a file name or path (the bytes themselves when not UTF-8).
std::string case_blind(const std::string& text) {
  return is_valid_utf8(text) ? unicode_lower(text) : text;
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether two names are the same but for letter case; plain ASCII names (most of a folder) are
// compared without building their keys.
bool same_but_for_case(std::string_view a, std::string_view b) {
  if (is_ascii(a) && is_ascii(b)) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  }
  return case_blind(std::string(a)) == case_blind(std::string(b));
}

// Who else would read the sidecar of a new name: the files whose stem is the sidecar's, letter
// case aside (a sidecar is found by name whatever its case), that are neither sidecars nor
// backup copies.
struct NewSidecarReaders {
  std::optional<std::string> other;  // the first such file that isn't the photo's pair
  bool pair = false;  // the other half of the photo's pair, renamed before it in this batch from a
                      // name that shared the photo's sidecar, reads it already
};

// The readers of `new_sidecar` besides the photo now at `old_path`; none found when the folder
// can't be listed.
NewSidecarReaders new_sidecar_readers(const std::string& new_sidecar, const std::string& old_path,
                                      const std::string& old_sidecar, const std::vector<RenamedInBatch>& renamed) {
  NewSidecarReaders readers;
  const std::filesystem::path side(new_sidecar);
  const std::filesystem::path folder = side.parent_path();
  const std::string stem = side.stem().string();
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return readers;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::filesystem::path name(entry->d_name);
    if (!same_but_for_case(name.stem().string(), stem)) continue;
    const std::string extension = name.extension().string();
    if (same_but_for_case(extension, ".xmp") || is_backup_name(extension)) continue;
    const std::filesystem::path path = folder / name;
    if (path == std::filesystem::path(old_path)) continue;
    const bool pair = std::any_of(renamed.begin(), renamed.end(), [&](const RenamedInBatch& other) {
      return std::filesystem::path(other.new_path) == path && same_but_for_case(other.old_sidecar, old_sidecar);
    });
    if (!pair) {
      readers.other = name.string();
      return readers;
    }
    readers.pair = true;
  }
  return readers;
}

// The name already recorded in the target, empty when none (or when ExifTool can't start).
std::string recorded_name(const std::string& target) {
  try {
    ProcessOutput out = exiftool_read_command().arg("-PreservedFileName").arg("-s3").arg(target).output();
    return std::string(trim_white_space(lossy_utf8(out.stdout_bytes)));
  } catch (const ProcessStartError&) {
    return "";
  }
}

// Copies `from` to `to`, never over an existing file; answers 0 or the errno.
int copy_without_replacing(const std::string& from, const std::string& to) {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, ec);
  return ec ? ec.value() : 0;
}

// What happens to the photo's sidecar: it moves with the photo, unless another file of the folder
// (the raw file of a raw-and-JPEG pair, say) claims it; then it stays for that file and, in sidecar
// mode, the renamed photo gets a copy, so that neither photo's saved values go to the other. The
// folder is looked at as it is now, with this photo's files claimed: a pair put back from the
// Trash or renamed by another batch since this batch began counts as it stands.
void plan_sidecar(WriteMode mode, RenameFileResult& result) {
  result.old_sidecar = sidecar_to_write(result.old_path);
  result.new_sidecar = sidecar_path(result.new_path);
  if (result.old_sidecar == result.new_sidecar || !entry_exists(result.old_sidecar)) return;
  if (!sidecar_is_claimed_now(result.old_sidecar, result.old_path)) {
    result.sidecar = SidecarStep::kMove;
  } else if (mode == WriteMode::kSidecar) {
    result.sidecar = SidecarStep::kCopy;
  }
}

// The values a sidecar holds, as ExifTool reads them, without what describes the file itself and
// without the recorded old name; none when ExifTool can't read it as XMP.
std::optional<nlohmann::json> sidecar_values(const nlohmann::json& read) {
  if (!read.is_object() || read.contains("ExifTool:Error")) return std::nullopt;
  nlohmann::json values = nlohmann::json::object();
  for (const auto& [key, value] : read.items()) {
    if (key == "SourceFile" || key == "XMP-xmpMM:PreservedFileName" || key == "XMP-x:XMPToolkit" ||
        key.starts_with("System:") ||
        key.starts_with("File:") || key.starts_with("ExifTool:")) {
      continue;
    }
    values[key] = value;
  }
  if (values.empty()) return std::nullopt;
  return values;
}

// Whether two sidecars hold the same values (the recorded old name aside): the sidecar at a new
// name that the other half of a pair took there, and this photo's own.
bool same_sidecar_values(const std::string& a, const std::string& b) {
  try {
    ProcessOutput out = exiftool_read_command().arg("-j").arg("-a").arg("-G1").arg("-n").arg(a).arg(b).output();
    const nlohmann::json read = nlohmann::json::parse(out.stdout_bytes);
    if (!read.is_array() || read.size() != 2) return false;
    const std::optional<nlohmann::json> first = sidecar_values(read[0]);
    const std::optional<nlohmann::json> second = sidecar_values(read[1]);
    return first && second && *first == *second;
  } catch (const std::exception&) {
    return false;
  }
}

// A sidecar that has to move to a new sidecar path that is taken: when the file there holds the
// same values (the other half of a raw-and-JPEG pair renamed to the same name took a copy of the
// shared sidecar there), the photo joins it and its own copy goes once the photo has moved.
// Otherwise it is another photo's sidecar, and the rename is refused.
std::optional<std::string> join_taken_sidecar(RenameFileResult& result) {
  if (result.sidecar != SidecarStep::kMove || !entry_exists(result.new_sidecar)) return std::nullopt;
  if (!same_sidecar_values(result.old_sidecar, result.new_sidecar)) {
    return "couldn't move sidecar: " + system_error_message(EEXIST, result.new_sidecar);
  }
  result.sidecar = SidecarStep::kNone;
  result.joins_sidecar = true;
  return std::nullopt;
}

// Moves the photo (its sidecar, or the sidecar's copy, first) under the new name; answers the
// failure, nothing moved then.
std::optional<std::string> move_files(RenameFileResult& result) {
  if (result.sidecar == SidecarStep::kMove) {
    if (int e = move_without_replacing(result.old_sidecar, result.new_sidecar)) {
      return "couldn't move sidecar: " + system_error_message(e, result.new_sidecar);
    }
    result.sidecar_moved = true;
  } else if (result.sidecar == SidecarStep::kCopy) {
    if (int e = copy_without_replacing(result.old_sidecar, result.new_sidecar)) {
      return "couldn't copy sidecar: " + system_error_message(e, result.new_sidecar);
    }
    result.sidecar_moved = true;
  }
  if (int e = move_without_replacing(result.old_path, result.new_path)) {
    if (result.sidecar_moved && result.sidecar == SidecarStep::kMove) {
      move_without_replacing(result.new_sidecar, result.old_sidecar);
    } else if (result.sidecar_moved) {
      ::unlink(result.new_sidecar.c_str());
    }
    result.sidecar_moved = false;
    return "couldn't rename file: " + system_error_message(e, result.new_path);
  }
  return std::nullopt;
}

// Creates the sidecar when needed and records the name to preserve. Throws Error.
void record_old_name(const std::string& name, WriteMode mode, RenameFileResult& result) {
  const bool sidecar = mode == WriteMode::kSidecar;
  const std::string& target = sidecar ? result.new_sidecar : result.new_path;
  if (sidecar && !entry_exists(target)) {
    // Whatever is there after the run is this rename's, even what a killed run left half written.
    result.sidecar_created = true;
    run_exiftool_checked({"-o", target, result.new_path});
  }
  if (!recorded_name(target).empty()) return;
  const std::string record = "-XMP-xmpMM:PreservedFileName=" + name;
  if (needs_short_name_write(target)) {
    // ExifTool's own temporary name beside so long a name wouldn't fit: the file is written under
    // a short one, and no backup copy can be kept.
    write_through_short_name(exiftool_command_inner(), {record}, target);
    return;
  }
  std::vector<std::string> args;
  if (sidecar) args.push_back("-overwrite_original");
  args.push_back(record);
  args.push_back(target);
  const std::string backup = result.new_path + "_original";
  const bool had_backup = !sidecar && entry_exists(backup);
  run_exiftool_checked(args);
  result.backup_made = !sidecar && !had_backup && entry_exists(backup);
}

// Undoes the moves of a photo that reached its new name: a sidecar created or copied for it
// removed, the photo and its sidecar moved back (ExifTool's backup of the new name with them).
// Answers whether the photo went back.
bool put_back_rename(const RenameFileResult& result) {
  if (result.sidecar_created) ::unlink(result.new_sidecar.c_str());
  const bool ok = move_without_replacing(result.new_path, result.old_path) == 0;
  if (ok && result.backup_made) move_without_replacing(result.new_path + "_original", result.old_path + "_original");
  if (result.sidecar_moved && result.sidecar == SidecarStep::kMove) {
    move_without_replacing(result.new_sidecar, result.old_sidecar);
  } else if (result.sidecar_moved) {
    ::unlink(result.new_sidecar.c_str());
  }
  return ok;
}

void update_row(Db& db, const RenameFileResult& result) {
  const std::string filename = std::filesystem::path(result.new_path).filename().string();
  db.prepare("UPDATE photos SET path = ?1, filename = ?2 WHERE id = ?3")
      .bind(1, lossy_utf8(result.new_path))
      .bind(2, lossy_utf8(filename))
      .bind(3, result.photo_id)
      .run();
}

// The journal entry of a rename that ended without moving anything (or that was put back) goes;
// when even that fails, the next start or rescan finds the photo under its old name and drops it.
void forget_rename(Db& db, int64_t photo_id) {
  try {
    clear_rename(db, photo_id);
  } catch (const SqliteError&) {
  }
}

// One photo, with the catalog lock held: the journal entry, the moves, then the row update, the
// ExifTool runs and the entry's removal in one transaction. Answers the failure, if any.
std::optional<std::string> rename_one(Db& db, const RenamePlanItem& item, WriteMode mode,
                                      std::vector<RenamedInBatch>& renamed) {
  RenameFileResult result;
  result.photo_id = item.photo_id;
  {
    // Another rename may have moved the photo since the batch was planned, or a trash removed it.
    Statement select = db.prepare("SELECT path FROM photos WHERE id = ?1");
    select.bind(1, item.photo_id);
    if (!select.step()) return std::string(kPhotoNotFoundMessage);
    result.old_path = select.get_text(0);
  }
  const std::filesystem::path current(result.old_path);
  if (current.parent_path().empty() || !current.has_filename()) return "photo has no parent directory";
  if (!is_plain_file_name(item.new_filename)) {
    return "not a plain file name: \"" + item.new_filename + "\"";
  }
  const std::filesystem::path target = current.parent_path() / item.new_filename;
  result.new_path = target.string();
  if (target == current) return std::nullopt;
  if (is_backup_name(item.new_filename)) return backup_name_refused_message(item.new_filename);
  // A link round in a circle or into /proc, a pipe or a device in the photo's place is named as
  // such (ExifTool would say "File not found" or wait for good on a pipe).
  if (std::optional<std::string> kind = not_a_photo_file(result.old_path)) return kind;
  try {
    refuse_gone_file(result.old_path);
    refuse_special_file(result.old_path);
  } catch (const Error& e) {
    return std::string(e.what());
  }
  // No save, discard or export of these files runs while they move.
  FileClaims::Claim claim = FileClaims::global().claim(
      {result.old_path, sidecar_to_write(result.old_path), result.new_path, sidecar_path(result.new_path)});
  if (entry_exists(result.new_path)) return "a file named \"" + item.new_filename + "\" already exists";
  // The new name's sidecar must be no other file's: its values would become that file's.
  const std::string old_sidecar = sidecar_to_write(result.old_path);
  const std::string new_sidecar = sidecar_path(result.new_path);
  NewSidecarReaders readers;
  if (!same_but_for_case(old_sidecar, new_sidecar)) {
    readers = new_sidecar_readers(new_sidecar, result.old_path, old_sidecar, renamed);
    if (readers.other) {
      return sidecar_belongs_to_other_message(item.new_filename,
                                              std::filesystem::path(new_sidecar).filename().string(), *readers.other);
    }
  }
  plan_sidecar(mode, result);
  if (std::optional<std::string> error = join_taken_sidecar(result)) return error;
  // A sidecar the other half of the pair made at the new name (neither had one) is shared.
  if (result.sidecar == SidecarStep::kNone && !result.joins_sidecar && !readers.pair && mode == WriteMode::kSidecar &&
      result.old_sidecar != result.new_sidecar && entry_exists(result.new_sidecar)) {
    // Another photo's sidecar: the record would be written into it.
    return "couldn't move sidecar: " + system_error_message(EEXIST, result.new_sidecar);
  }

  // A rename writes the photo or its sidecar and changes both files' change times: the row keeps
  // their new stamps, unless another program had changed them since they were read.
  const bool unchanged = photo_files_unchanged(db, result.photo_id, result.old_path);
  try {
    journal_rename(db, result.journal_entry(mode));
  } catch (const SqliteError& e) {
    return std::string(e.what());
  }
  if (std::optional<std::string> error = move_files(result)) {
    forget_rename(db, result.photo_id);
    return error;
  }
  try {
    with_immediate_transaction(db, [&] {
      update_row(db, result);
      record_old_name(lossy_utf8(current.filename().string()), mode, result);
      restamp_after_own_write(db, result.photo_id, result.new_path, unchanged);
      clear_rename(db, result.photo_id);
    });
  } catch (const Error& e) {
    if (put_back_rename(result)) {
      forget_rename(db, result.photo_id);
    } else {
      // The photo can't go back: its row follows it. Should that fail too, the journal entry
      // stays and the next start or rescan moves the row.
      try {
        with_immediate_transaction(db, [&] {
          update_row(db, result);
          clear_rename(db, result.photo_id);
        });
      } catch (const Error&) {
      }
    }
    return std::string(e.what());
  }
  // The photo's own copy of the sidecar it joined is no one's now.
  if (result.joins_sidecar) ::unlink(result.old_sidecar.c_str());
  renamed.push_back({result.new_path, old_sidecar});
  return std::nullopt;
}

}  // namespace

nlohmann::ordered_json rename_photos(CatalogState& state, const std::vector<RenameRequest>& renames) {
  WriteMode mode = WriteMode::kSidecar;
  // A photo named in several requests is renamed once, where it is first listed, to the last
  // name it is given (the name it would end with were they done one after another).
  std::vector<RenamePlanItem> plan;
  std::unordered_map<int64_t, size_t> place;
  place.reserve(renames.size());
  for (const RenameRequest& request : renames) {
    auto [at, first] = place.try_emplace(request.photo_id, plan.size());
    if (first) {
      plan.push_back({request.photo_id, request.new_filename});
    } else {
      plan[at->second].new_filename = request.new_filename;
    }
  }
  state.db.with([&](Db& db) {
    mode = read_write_mode(db);
    // A batch naming more photos than the catalog holds is refused before any file moves.
    std::vector<int64_t> ids;
    ids.reserve(plan.size());
    for (const RenamePlanItem& item : plan) ids.push_back(item.photo_id);
    ListedIds::photos(db, ids);
  });
  // Each photo's path is read when its turn comes; one that is gone by then (trashed or removed
  // meanwhile) fails alone.

  // The lock is taken photo by photo, so the library stays usable during a long batch and an
  // import or rescan waits at most for one photo.
  std::vector<std::optional<std::string>> errors = run_blocking([&] {
    std::vector<std::optional<std::string>> out;
    out.reserve(plan.size());
    std::vector<RenamedInBatch> renamed;
    for (const RenamePlanItem& item : plan) {
      if (quit_requested()) break;
      out.push_back(state.db.with([&](Db& db) { return rename_one(db, item, mode, renamed); }));
    }
    // A request to stop ends the batch between two photos; the rest keep their names.
    const std::string stopped = stopped_after("rename", out.size(), plan.size(), "photos");
    out.resize(plan.size(), stopped);
    return out;
  });

  auto outcomes = nlohmann::ordered_json::array();
  for (size_t i = 0; i < plan.size(); ++i) {
    nlohmann::ordered_json outcome;
    outcome["photoId"] = plan[i].photo_id;
    outcome["ok"] = !errors[i].has_value();
    outcome["error"] = errors[i] ? nlohmann::ordered_json(*errors[i]) : nlohmann::ordered_json(nullptr);
    outcomes.push_back(std::move(outcome));
  }
  return outcomes;
}

}  // namespace phorvex
