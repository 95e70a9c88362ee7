#include "app/src/editing/export_photos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "app/src/catalog/photo.h"
#include "app/src/catalog/write_mode.h"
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
    ::unlink(copy.c_str());
    throw Error(std::string(what) + e.what());
  }
}

// One photo's copy, made in the photos' order (its name depends on the names taken before it),
// and the ExifTool runs still to do on it.
struct ExportPlan {
  std::string name;
  std::string copy;
  std::optional<std::string> side;  // the sidecar to merge into the copy
};

ExportPlan copy_one(Db& db, int64_t photo_id, const std::string& dest_dir, WriteMode mode,
                    std::set<std::string>& used) {
  Photo photo = load_photo(db, photo_id);
  FileClaims::Claim claim = FileClaims::global().claim({photo.path, sidecar_to_write(photo.path)});
  ExportPlan plan;
  plan.name = copy_into_folder(photo.path, dest_dir, photo.filename, used);
  plan.copy = dest_dir + "/" + plan.name;
  if (mode == WriteMode::kSidecar) plan.side = find_sidecar(photo.path);
  return plan;
}

void write_copy(const ExportPlan& plan, const StripOptionsInput& strip,
                const std::vector<std::string>& strip_args) {
  if (plan.side) {
    FileClaims::Claim claim = FileClaims::global().claim({*plan.side});
    // A sidecar holding nothing the copy can take (only other namespaces) leaves it as it is.
    run_on_copy({"-tagsFromFile", exiftool_path_arg(*plan.side), "-all:all", "-overwrite_original"},
                plan.copy, "couldn't merge sidecar into export: ", EmptyCopy::kNothingToCopyIsDone);
  }
  if (strip_args.empty()) return;
  run_on_copy(strip_args, plan.copy, "couldn't strip metadata: ");
  // What ExifTool could not remove would leave with the copy: such a copy is not handed out.
  try {
    check_stripped_copy(plan.copy, strip);
  } catch (const Error& e) {
    ::unlink(plan.copy.c_str());
    throw Error(std::string("couldn't strip metadata: ") + e.what());
  }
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
    const std::vector<std::string> strip_args = strip_arguments(strip);
    std::vector<std::optional<ExportPlan>> plans(photo_ids.size());
    std::vector<std::string> errors(photo_ids.size());
    for (size_t i = 0; i < photo_ids.size(); ++i) {
      try {
        plans[i] = copy_one(db, photo_ids[i], dest_dir, mode, used);
      } catch (const Error& e) {
        errors[i] = e.what();
      }
    }
    // Every copy is a file of its own: their runs go at once.
    InOrderWork<std::optional<std::string>> writes(
        photo_ids.size(),
        [&](size_t i) -> std::optional<std::string> {
          if (!plans[i]) return errors[i];
          try {
            write_copy(*plans[i], strip, strip_args);
          } catch (const Error& e) {
            return std::string(e.what());
          }
          return std::nullopt;
        },
        ExifToolPool::global().size_limit());
    nlohmann::ordered_json outcomes = nlohmann::ordered_json::array();
    for (size_t i = 0; i < photo_ids.size(); ++i) {
      std::optional<std::string> error = writes.take(i);
      nlohmann::ordered_json outcome;
      outcome["photoId"] = photo_ids[i];
      outcome["ok"] = !error;
      outcome["exportedFilename"] = error ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(plans[i]->name);
      outcome["error"] = error ? nlohmann::ordered_json(*error) : nlohmann::ordered_json(nullptr);
      outcomes.push_back(std::move(outcome));
    }
    return outcomes;
  });
}

}  // namespace phorvex
