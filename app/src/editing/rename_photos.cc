#include "app/src/editing/rename_photos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "app/src/core/error.h"
#include "app/src/core/unicode_text.h"
#include "app/src/core/utf8.h"
#include "app/src/editing/exiftool_write.h"
#include "app/src/editing/file_claims.h"
#include "app/src/editing/no_replace_move.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/exiftool/metadata_reader.h"
#include "app/src/exiftool/sidecar_file.h"
#include "app/platform/blocking_job.h"
#include "app/platform/regular_file.h"

namespace phorvex {

namespace {

bool entry_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// A name that stays inside the folder and reaches the system whole.
bool is_plain_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The name already recorded in the target, empty when none (or when ExifTool can't start).
std::string recorded_name(const std::string& target) {
  try {
    ProcessOutput out = exiftool_command_inner().arg("-PreservedFileName").arg("-s3").arg(target).output();
    return std::string(trim_white_space(lossy_utf8(out.stdout_bytes)));
  } catch (const ProcessStartError&) {
    return "";
  }
}

// Moves the photo (and its sidecar first) under the new name; fills `result` with what moved or
// with the failure. Answers whether the photo moved.
bool move_files(const std::string& new_filename, WriteMode mode, RenameFileResult& result) {
  const std::string new_path = *result.new_path;
  if (entry_exists(new_path)) {
    result.error = "a file named \"" + new_filename + "\" already exists";
    return false;
  }
  result.old_sidecar = sidecar_to_write(result.old_path);
  result.new_sidecar = sidecar_path(new_path);
  const bool sidecar_changes = result.old_sidecar != result.new_sidecar;
  if (sidecar_changes && entry_exists(result.old_sidecar)) {
    if (int e = move_without_replacing(result.old_sidecar, result.new_sidecar)) {
      result.error = std::string("couldn't move sidecar: ") + std::strerror(e);
      return false;
    }
    result.sidecar_moved = true;
  } else if (sidecar_changes && mode == WriteMode::kSidecar && entry_exists(result.new_sidecar)) {
    // Another photo's sidecar: the record would be written into it.
    result.error = std::string("couldn't move sidecar: ") + std::strerror(EEXIST);
    return false;
  }
  if (int e = move_without_replacing(result.old_path, new_path)) {
    if (result.sidecar_moved) move_without_replacing(result.new_sidecar, result.old_sidecar);
    result.sidecar_moved = false;
    result.error = std::string("couldn't rename file: ") + std::strerror(e);
    return false;
  }
  return true;
}

// Creates the sidecar when needed and records the name to preserve. Throws Error.
void record_old_name(const std::string& name, WriteMode mode, RenameFileResult& result) {
  const bool sidecar = mode == WriteMode::kSidecar;
  const std::string& target = sidecar ? result.new_sidecar : *result.new_path;
  if (sidecar && !entry_exists(target)) {
    run_exiftool_checked({"-o", target, *result.new_path});
    result.sidecar_created = true;
  }
  if (!recorded_name(target).empty()) return;
  std::vector<std::string> args;
  if (sidecar) args.push_back("-overwrite_original");
  args.push_back("-XMP-xmpMM:PreservedFileName=" + name);
  args.push_back(target);
  run_exiftool_checked(args);
}

RenameFileResult rename_one(const RenamePlanItem& item, WriteMode mode) {
  RenameFileResult result;
  result.photo_id = item.photo_id;
  result.old_path = item.path;
  const std::filesystem::path current(item.path);
  if (current.parent_path().empty() || !current.has_filename()) {
    result.error = "photo has no parent directory";
    return result;
  }
  if (!is_plain_file_name(item.new_filename)) {
    result.error = "not a plain file name: \"" + item.new_filename + "\"";
    return result;
  }
  const std::filesystem::path target = current.parent_path() / item.new_filename;
  result.new_path = target.string();
  if (target == current) return result;
  try {
    // ExifTool would wait for good on a FIFO in the photo's place.
    refuse_special_file(item.path);
  } catch (const Error& e) {
    result.error = e.what();
    result.new_path.reset();
    return result;
  }
  // No save, discard or export of these files runs while they move.
  FileClaims::Claim claim = FileClaims::global().claim(
      {item.path, sidecar_to_write(item.path), result.new_path.value(), sidecar_path(*result.new_path)});
  if (!move_files(item.new_filename, mode, result)) {
    result.new_path.reset();
    return result;
  }
  try {
    record_old_name(lossy_utf8(current.filename().string()), mode, result);
  } catch (const Error& e) {
    result.error = e.what();
    if (put_back_rename(result)) result.new_path.reset();
  }
  return result;
}

}  // namespace

bool put_back_rename(const RenameFileResult& result) {
  if (!result.new_path) return true;
  if (result.sidecar_created) ::unlink(result.new_sidecar.c_str());
  bool ok = move_without_replacing(*result.new_path, result.old_path) == 0;
  if (result.sidecar_moved) ok = move_without_replacing(result.new_sidecar, result.old_sidecar) == 0 && ok;
  return ok;
}

std::vector<RenameFileResult> rename_photo_files(const std::vector<RenamePlanItem>& plan,
                                                 WriteMode mode) {
  std::vector<RenameFileResult> results;
  results.reserve(plan.size());
  for (const RenamePlanItem& item : plan) results.push_back(rename_one(item, mode));
  return results;
}

nlohmann::ordered_json rename_photos(CatalogState& state, const std::vector<RenameRequest>& renames) {
  WriteMode mode = WriteMode::kSidecar;
  std::vector<RenamePlanItem> plan;
  state.db.with([&](Db& db) {
    mode = read_write_mode(db);
    for (const RenameRequest& request : renames) {
      Statement stmt = db.prepare("SELECT path FROM photos WHERE id = ?1");
      stmt.bind(1, request.photo_id);
      std::string path = query_row(stmt, [](Statement& row) { return row.get_text(0); });
      plan.push_back({request.photo_id, std::move(path), request.new_filename});
    }
  });

  std::vector<RenameFileResult> results = run_blocking([&] { return rename_photo_files(plan, mode); });

  auto outcomes = nlohmann::ordered_json::array();
  state.db.with([&](Db& db) {
    for (const RenameFileResult& result : results) {
      std::optional<std::string> error = result.error;
      if (result.new_path) {
        const std::string filename = std::filesystem::path(*result.new_path).filename().string();
        try {
          db.prepare("UPDATE photos SET path = ?1, filename = ?2 WHERE id = ?3")
              .bind(1, lossy_utf8(*result.new_path))
              .bind(2, lossy_utf8(filename))
              .bind(3, result.photo_id)
              .run();
        } catch (const SqliteError& e) {
          // The row keeps the old path: the files go back to it.
          error = e.what();
          put_back_rename(result);
        }
      }
      nlohmann::ordered_json outcome;
      outcome["photoId"] = result.photo_id;
      outcome["ok"] = !error.has_value();
      outcome["error"] = error ? nlohmann::ordered_json(*error) : nlohmann::ordered_json(nullptr);
      outcomes.push_back(std::move(outcome));
    }
  });
  return outcomes;
}

}  // namespace phorvex
