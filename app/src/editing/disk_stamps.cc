#include "app/src/editing/disk_stamps.h"

#include <filesystem>

#include "app/src/core/error.h"
#include "app/src/core/utf8.h"

namespace phorvex {

namespace {

std::string name_of(const std::string& path) {
  return lossy_utf8(std::filesystem::path(path).filename().string());
}

}  // namespace

PhotoStamps photo_stamps_on_disk(const std::string& photo_path, SidecarFinder& finder) {
  PhotoStamps stamps;
  stamps.photo = file_stamp_on_disk(photo_path);
  if (std::optional<std::string> side = finder.find(photo_path)) stamps.sidecar = file_stamp_on_disk(*side);
  return stamps;
}

PhotoStamps photo_stamps_on_disk(const std::string& photo_path) {
  SidecarFinder finder;
  return photo_stamps_on_disk(photo_path, finder);
}

std::string photo_gone_message(const std::string& photo_path) {
  return name_of(photo_path) + " is no longer on disk: it was moved or deleted since it was read";
}

std::string photo_changed_message(const std::string& photo_path) {
  return name_of(photo_path) + " changed on disk since it was read: rescan its folder, then save again";
}

std::string sidecar_changed_message(const std::string& photo_path, const std::string& sidecar_path) {
  return "the sidecar " + name_of(sidecar_path) + " of " + name_of(photo_path) +
         " changed on disk since it was read: rescan its folder, then save again";
}

std::optional<std::string> changed_on_disk(const PhotoStamps& stored, const std::string& photo_path) {
  const std::optional<FileStamp> photo = file_stamp_on_disk(photo_path);
  if (!photo) return photo_gone_message(photo_path);
  if (stored.photo && !same_file_stamp(*stored.photo, *photo)) return photo_changed_message(photo_path);
  if (!stored.sidecar_known) return std::nullopt;
  const std::optional<std::string> side = find_sidecar(photo_path);
  const std::optional<FileStamp> now = side ? file_stamp_on_disk(*side) : std::nullopt;
  if (stored.sidecar.has_value() != now.has_value() ||
      (now && !same_file_stamp(*stored.sidecar, *now))) {
    return sidecar_changed_message(photo_path, side.value_or(sidecar_path(photo_path)));
  }
  return std::nullopt;
}

void refuse_changed_on_disk(const PhotoStamps& stored, const std::string& photo_path) {
  if (std::optional<std::string> reason = changed_on_disk(stored, photo_path)) throw Error(*reason);
}

bool photo_files_unchanged(Db& db, int64_t photo_id, const std::string& photo_path) {
  const PhotoStamps stored = photo_stamps_in_catalog(db, photo_id);
  return stored.photo && !changed_on_disk(stored, photo_path);
}

void restamp_after_own_write(Db& db, int64_t photo_id, const std::string& photo_path,
                             bool unchanged_before) {
  if (unchanged_before) write_photo_stamps(db, photo_id, photo_stamps_on_disk(photo_path));
}

}  // namespace phorvex
