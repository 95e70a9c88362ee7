#include "app/src/editing/export_photos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>

#include "app/platform/quit_request.h"
#include "app/platform/user_messages.h"
#include "app/src/catalog/photo.h"
#include "app/src/core/program_files.h"
#include "app/src/catalog/settings.h"
#include "app/src/catalog/write_mode.h"
#include "app/src/catalog/listed_ids.h"
#include "app/src/core/error.h"
#include "app/src/core/in_order_work.h"
#include "app/src/editing/exiftool_write.h"
#include "app/src/editing/export_copy.h"
#include "app/src/editing/file_claims.h"
#include "app/src/editing/strip_check.h"
#include "app/src/exiftool/exiftool_pool.h"
#include "app/src/exiftool/metadata_reader.h"
#include "app/src/exiftool/sidecar_file.h"

namespace phorvex {

namespace {

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Runs one ExifTool write on the copy; on failure the copy is removed and `what` leads the reason.
void run_on_copy(std::vector<std::string> args, const std::string& copy, const char* what,
                 EmptyCopy empty_copy = EmptyCopy::kFails) {
  args.push_back(exiftool_path_arg(copy));
  try {
    run_exiftool_checked(args, empty_copy);
  } catch (const Error& e) {
    remove_temporary_copy(copy);
    throw Error(std::string(what) + e.what());
  }
}

// One photo to export: its file, its name and the sidecar to merge into its copy.
struct ExportSource {
  std::string path;
  std::string filename;
  std::optional<std::string> side;
};

ExportSource source_of(Db& db, int64_t photo_id, WriteMode mode) {
  Photo photo = load_photo(db, photo_id);
  ExportSource source{photo.path, photo.filename, std::nullopt};
  if (mode == WriteMode::kSidecar) source.side = find_sidecar(photo.path);
  return source;
}

// Strips the copy and reads it back. What ExifTool could not remove would leave with the copy:
// such a copy is not handed out. The original's values of the stripped groups are read first and
// looked for in every tag of the copy afterwards, wherever they went; the tags the first read
// finds holding them where no list looks go in the strip's own run already. What the first run left
// that can go another way goes in a second run (embedded pictures and C2PA blocks whole, single
// tags of a file that is not raw, tags found by value by name or with their namespace, the
// camera's make and model that "everything" keeps for the read-back), and only what the
// read-back after it still finds is named. A run that ExifTool ends with warnings only (a file it
// can't rewrite, faults it worked around) fails only when the copy still holds something of the
// groups: there may have been nothing to strip. Answers the warning for text the copy keeps that
// no choice promises to remove.
std::optional<std::string> strip_copy(const std::string& copy, const std::string& filename,
                                      const StripOptionsInput& strip) {
  std::optional<std::string> warned;
  StripValues values;
  try {
    std::vector<std::string> args = strip_arguments(strip, filename);
    std::vector<std::string> by_value;
    if (strip_needs_values(strip)) {
      const nlohmann::ordered_json original = read_whole(copy);
      values = strip_values(original, strip);
      by_value = by_value_arguments(original, strip, values);
    }
    std::vector<std::string> with_by_value = args;
    with_by_value.insert(with_by_value.end(), by_value.begin(), by_value.end());
    with_by_value.push_back(exiftool_path_arg(copy));
    try {
      run_exiftool_checked(with_by_value);
    } catch (const Error&) {
      if (by_value.empty()) throw;
      // A tag found by value that ExifTool refused to remove here is left to the second run.
      args.push_back(exiftool_path_arg(copy));
      run_exiftool_checked(args);
    }
  } catch (const ExifToolFailure& e) {
    if (e.has_error()) {
      remove_temporary_copy(copy);
      throw Error(std::string("couldn't strip metadata: ") + e.what());
    }
    warned = e.what();
  } catch (const Error& e) {
    remove_temporary_copy(copy);
    throw Error(std::string("couldn't strip metadata: ") + e.what());
  }
  try {
    ReadBack back = read_stripped_copy(copy, strip, values);
    if (!back.clean()) {
      if (warned) throw Error(*warned);
      std::vector<std::string> second = second_run_arguments(back.left, back.raw_file);
      if (!second.empty()) {
        second.push_back(exiftool_path_arg(copy));
        try {
          run_exiftool_checked(second);
        } catch (const Error&) {
          // Some of the tags could not go; the read-back says which.
        }
        back = read_stripped_copy(copy, strip, values);
      }
      if (!back.clean()) throw Error(leftover_message(back, strip));
    }
    if (back.kept_text.empty()) return std::nullopt;
    return kept_text_warning(back.kept_text);
  } catch (const Error& e) {
    remove_temporary_copy(copy);
    throw Error(std::string("couldn't strip metadata: ") + e.what());
  }
}

// Where an export's copies are worked on: the private work folder, or, when that can't be written
// or has no room, a hidden folder of the export's own on the destination's disk, made when first
// needed and removed when the export ends (start-up finds one a crash left by its name).
class WorkFolders {
 public:
  WorkFolders(std::string home, std::string dest_dir) : home_(std::move(home)), dest_dir_(std::move(dest_dir)) {}
  ~WorkFolders() {
    if (!fallback_.empty()) remove_fallback_work_dir(fallback_);
  }
  WorkFolders(const WorkFolders&) = delete;
  WorkFolders& operator=(const WorkFolders&) = delete;

  // Copies `source` into a work folder; answers the copy's path. Throws Error("couldn't copy
  // file: …").
  std::string copy(const ExportSource& source) {
    if (!use_fallback() && has_room_for(home_, source.path)) {
      try {
        return temporary_copy(source.path, home_, source.filename);
      } catch (const WorkFolderUnwritable&) {
        std::lock_guard<std::mutex> lock(mutex_);
        home_refused_ = true;
      }
    }
    return temporary_copy(source.path, fallback(), source.filename);
  }

 private:
  bool use_fallback() {
    std::lock_guard<std::mutex> lock(mutex_);
    return home_refused_;
  }
  std::string fallback() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fallback_.empty()) fallback_ = fallback_work_dir(dest_dir_);
    return fallback_;
  }

  const std::string home_, dest_dir_;
  std::mutex mutex_;
  bool home_refused_ = false;
  std::string fallback_;
};

// A copy worked on: its path in the work folder, and what the answer warns about it.
struct WorkCopy {
  std::string path;
  std::optional<std::string> warning;
};

// Makes the photo's copy in a work folder and does every ExifTool run on it there.
WorkCopy write_copy(const ExportSource& source, WorkFolders& work, const StripOptionsInput& strip) {
  std::string copy;
  {
    FileClaims::Claim claim = FileClaims::global().claim({source.path, sidecar_to_write(source.path)});
    copy = work.copy(source);
  }
  if (source.side) {
    FileClaims::Claim claim = FileClaims::global().claim({*source.side});
    // A sidecar holding nothing the copy can take (only other namespaces) leaves it as it is.
    run_on_copy({"-tagsFromFile", exiftool_path_arg(*source.side), "-all:all", "-overwrite_original"}, copy,
                "couldn't merge sidecar into export: ", EmptyCopy::kNothingToCopyIsDone);
  }
  std::optional<std::string> warning;
  if (!strip_arguments(strip).empty()) warning = strip_copy(copy, source.filename, strip);
  return WorkCopy{copy, warning};
}

// ExifTool's messages name the file they are about: the copy's temporary path (in whichever work
// folder) reads as the photo's file name.
std::string named_after_photo(std::string message, const std::string& filename) {
  const std::string hidden = "/.phorvex-export-";
  for (size_t at = message.find(hidden); at != std::string::npos; at = message.find(hidden, at)) {
    size_t start = at;
    while (start > 0 && message[start - 1] != '\n' && message[start - 1] != ' ') --start;
    size_t end = at + hidden.size();
    while (end < message.size() && message[end] != '\n' && message[end] != ' ') ++end;
    if (message[start] != '/') {  // not a path
      at = end;
      continue;
    }
    message.replace(start, end - start, filename);
    at = start + filename.size();
  }
  return message;
}

// The setting that keeps the folders exports went to, most recent last, as a JSON list.
constexpr const char* kExportFoldersSetting = "export_folders";
// How many of them are kept.
constexpr size_t kRememberedFolders = 100;
// How many photos are loaded, copied and named in one step of a long export: enough to keep every
// ExifTool process busy between the steps.
constexpr size_t kPhotosPerStep = 256;

std::vector<std::string> remembered_folders(Db& db) {
  std::vector<std::string> folders;
  std::optional<std::string> text;
  try {
    text = get_setting(db, kExportFoldersSetting);
  } catch (const Error&) {
    return folders;
  }
  if (!text) return folders;
  nlohmann::json list = nlohmann::json::parse(*text, nullptr, false);
  if (!list.is_array()) return folders;
  for (const auto& item : list) {
    if (item.is_string()) folders.push_back(item.get<std::string>());
  }
  return folders;
}

// Remembered before any copy is made, so that start-up finds what a crash left there.
void remember_folder(Db& db, const std::string& dest_dir) {
  std::vector<std::string> folders = remembered_folders(db);
  if (!folders.empty() && folders.back() == dest_dir) return;
  folders.erase(std::remove(folders.begin(), folders.end(), dest_dir), folders.end());
  folders.push_back(dest_dir);
  if (folders.size() > kRememberedFolders) folders.erase(folders.begin(), folders.end() - kRememberedFolders);
  try {
    set_setting(db, kExportFoldersSetting, nlohmann::json(folders).dump());
  } catch (const Error&) {
    // A catalog that can't be written: no copy is ever unstripped under a name there anyway.
  }
}

// Exports the photos of one step, adding their outcomes in order; answers false when the process
// began to quit meanwhile: no copy is named after that, and the copies still being made are left
// to end on their own (a work folder's leftovers are removed when the export ends or at the next
// start).
bool export_step(Db& db, const std::vector<int64_t>& ids, const std::string& dest_dir,
                 const std::shared_ptr<WorkFolders>& work, WriteMode mode, const StripOptionsInput& strip,
                 std::set<std::string>& used, nlohmann::ordered_json& outcomes) {
  // What the copies are made from, owned by the jobs too: a step stopped by the quit leaves the
  // copies under way to end on their own.
  struct Inputs {
    std::vector<std::optional<ExportSource>> sources;
    std::vector<std::string> errors;
    StripOptionsInput strip;
    std::shared_ptr<WorkFolders> work;
  };
  auto inputs = std::make_shared<Inputs>(Inputs{std::vector<std::optional<ExportSource>>(ids.size()),
                                                std::vector<std::string>(ids.size()), strip, work});
  std::vector<std::optional<ExportSource>>& sources = inputs->sources;
  for (size_t i = 0; i < ids.size(); ++i) {
    try {
      sources[i] = source_of(db, ids[i], mode);
    } catch (const Error& e) {
      inputs->errors[i] = e.what();
    }
  }
  // Every copy is a file of its own: they are made and stripped at once, each just before its
  // runs. They get their names in the photos' order (a name depends on the names taken before).
  // A job answers its work copy, or the reason it has none.
  struct Written {
    std::string copy;
    std::optional<std::string> error;
    std::optional<std::string> warning;
  };
  InOrderWork<Written> writes(
      ids.size(),
      [inputs](size_t i) -> Written {
        const std::optional<ExportSource>& source = inputs->sources[i];
        if (!source) return Written{"", inputs->errors[i]};
        if (quit_requested()) return Written{"", "not exported: Phorvex is quitting"};
        try {
          WorkCopy done = write_copy(*source, *inputs->work, inputs->strip);
          return Written{done.path, std::nullopt, done.warning};
        } catch (const Error& e) {
          return Written{"", named_after_photo(e.what(), source->filename)};
        }
      },
      ExifToolPool::global().size_limit());
  for (size_t i = 0; i < ids.size(); ++i) {
    std::optional<Written> taken = writes.take_unless(i, quit_requested);
    if (!taken || quit_requested()) {
      // Stops between photos: no copy is named after this, and none under way is waited for.
      // What those leave in a work folder is removed when the export ends or at the next start.
      if (taken && !taken->copy.empty()) remove_temporary_copy(taken->copy);
      writes.abandon();
      return false;
    }
    Written written = std::move(*taken);
    std::optional<std::string> name, error = written.error;
    if (!error) {
      try {
        name = publish_copy(written.copy, dest_dir, sources[i]->filename, used);
      } catch (const Error& e) {
        error = e.what();
      }
    }
    nlohmann::ordered_json outcome;
    outcome["photoId"] = ids[i];
    outcome["ok"] = !error;
    outcome["exportedFilename"] = name ? nlohmann::ordered_json(*name) : nlohmann::ordered_json(nullptr);
    outcome["error"] = error ? nlohmann::ordered_json(*error) : nlohmann::ordered_json(nullptr);
    // Said only where there is something to say.
    if (!error && written.warning) outcome["warning"] = named_after_photo(*written.warning, sources[i]->filename);
    outcomes.push_back(std::move(outcome));
  }
  return true;
}

}  // namespace

void remove_export_leftovers(Db& db) {
  remove_stale_temporary_copies(export_work_dir().string());
  remove_stale_disk_work_folders();
  for (const std::string& folder : remembered_folders(db)) remove_stale_temporary_copies(folder);
}

nlohmann::ordered_json export_photos(CatalogState& state, const std::vector<int64_t>& listed_ids,
                                     const std::string& dest_dir, const StripOptionsInput& strip) {
  if (!dest_dir.starts_with('/')) throw Error("The export destination must be an absolute path: " + echoed(dest_dir));
  refuse_program_folder(dest_dir);
  return state.db.with([&](Db& db) {
    // A photo listed twice is exported once; a list longer than the catalog's photos is refused.
    const std::vector<int64_t> photo_ids = ListedIds::photos(db, listed_ids).ids();
    if (!is_directory(dest_dir)) {
      // Something else in the folder's place is named for what it is.
      if (std::optional<std::string> what = not_a_folder_message(dest_dir)) {
        throw Error("The export destination " + *what);
      }
      throw Error("Destination folder doesn't exist");
    }
    const std::string work_dir = export_work_dir().string();
    remove_stale_temporary_copies(dest_dir);
    if (std::optional<std::string> disk = disk_work_folder(dest_dir)) remove_stale_temporary_copies(*disk);
    remove_stale_temporary_copies(work_dir);
    remember_folder(db, dest_dir);
    const WriteMode mode = read_write_mode(db);
    std::set<std::string> used;
    auto work = std::make_shared<WorkFolders>(work_dir, dest_dir);
    nlohmann::ordered_json outcomes = nlohmann::ordered_json::array();
    for (size_t start = 0; start < photo_ids.size(); start += kPhotosPerStep) {
      const size_t end = std::min(photo_ids.size(), start + kPhotosPerStep);
      const std::vector<int64_t> step(photo_ids.begin() + start, photo_ids.begin() + end);
      if (quit_requested() || !export_step(db, step, dest_dir, work, mode, strip, used, outcomes)) {
        throw Error(stopped_after("export", outcomes.size(), photo_ids.size(), "photos"));
      }
    }
    return outcomes;
  });
}

}  // namespace phorvex
