#include "app/src/editing/export_photos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "app/src/catalog/photo.h"
#include "app/src/core/error.h"
#include "app/src/editing/export_copy.h"
#include "app/src/editing/exiftool_write.h"
#include "app/src/exiftool/metadata_reader.h"
#include "app/src/editing/write_mode.h"

namespace phorvex {

namespace {

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Runs one ExifTool write on the copy; on failure the copy is removed and `what` leads the reason.
void run_on_copy(std::vector<std::string> args, const std::string& copy, const char* what,
                 EmptyCopy empty_copy = EmptyCopy::kFails) {
  args.push_back(exiftool_path_arg(copy));
  try {
    run_exiftool_checked(args, empty_copy);
  } catch (const Error& e) {
    ::unlink(copy.c_str());
    throw Error(std::string(what) + e.what());
  }
}

std::string export_one(Db& db, int64_t photo_id, const std::string& dest_dir, WriteMode mode,
                       const StripOptionsInput& strip, std::set<std::string>& used) {
  Photo photo = load_photo(db, photo_id);
  std::string name = copy_into_folder(photo.path, dest_dir, photo.filename, used);
  std::string copy = dest_dir + "/" + name;
  if (mode == WriteMode::kSidecar) {
    std::string side = sidecar_path(photo.path);
    if (exists(side)) {
      // A sidecar holding nothing the copy can take (only other namespaces) leaves it as it is.
      run_on_copy({"-tagsFromFile", exiftool_path_arg(side), "-all:all", "-overwrite_original"},
                  copy, "couldn't merge sidecar into export: ", EmptyCopy::kNothingToCopyIsDone);
    }
  }
  std::vector<std::string> strip_args = strip_arguments(strip);
  if (!strip_args.empty()) run_on_copy(strip_args, copy, "couldn't strip metadata: ");
  return name;
}

}  // namespace

std::vector<std::string> strip_arguments(const StripOptionsInput& strip) {
  if (strip.everything) return {"-overwrite_original", "-all="};
  std::vector<std::string> args;
  if (strip.gps) args.push_back("-GPS*=");
  if (strip.serial_numbers) args.push_back("-*SerialNumber=");
  if (strip.maker_notes) args.push_back("-MakerNotes:all=");
  if (strip.keywords_and_credit) {
    for (const char* a : {"-Copyright=", "-Artist=", "-XMP-dc:Creator=", "-IPTC:By-line=",
                          "-XMP-dc:Subject=", "-IPTC:Keywords="}) {
      args.push_back(a);
    }
  }
  if (!args.empty()) args.insert(args.begin(), "-overwrite_original");
  return args;
}

nlohmann::ordered_json export_photos(CatalogState& state, const std::vector<int64_t>& photo_ids,
                                     const std::string& dest_dir, const StripOptionsInput& strip) {
  return state.db.with([&](Db& db) {
    if (!is_directory(dest_dir)) throw Error("Destination folder doesn't exist");
    const WriteMode mode = read_write_mode(db);
    std::set<std::string> used;
    nlohmann::ordered_json outcomes = nlohmann::ordered_json::array();
    for (int64_t id : photo_ids) {
      nlohmann::ordered_json outcome;
      outcome["photoId"] = id;
      try {
        std::string name = export_one(db, id, dest_dir, mode, strip, used);
        outcome["ok"] = true;
        outcome["exportedFilename"] = name;
        outcome["error"] = nullptr;
      } catch (const Error& e) {
        outcome["ok"] = false;
        outcome["exportedFilename"] = nullptr;
        outcome["error"] = e.what();
      }
      outcomes.push_back(std::move(outcome));
    }
    return outcomes;
  });
}

}  // namespace phorvex
