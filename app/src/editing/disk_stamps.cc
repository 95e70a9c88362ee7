/*
 * Decides whether a photo's file and sidecar are still those its catalog row describes, going from
 * cheap checks to costly ones: the stamps are compared first, and a digest is computed only when
 * the change time alone differs. A stored digest begins with a character telling its kind, either
 * the file's bytes or the metadata answer, and the current one must be taken the same way to be
 * comparable. For a write of the program's own, photo_files_unchanged runs before it and its
 * result goes to restamp_after_own_write afterwards.
 */
#include "app/src/editing/disk_stamps.h"

#include <filesystem>

#include "app/src/core/content_digest.h"
#include "app/src/core/error.h"
#include "app/src/core/utf8.h"
#include "app/src/exiftool/metadata_reader.h"

namespace phorvex {

namespace {

// Converted to valid UTF-8, since a file name may hold other bytes and this text goes into
// messages.
std::string name_of(const std::string& path) {
  return lossy_utf8(std::filesystem::path(path).filename().string());
}

std::optional<std::string> bytes_digest(const std::string& path) {
  std::optional<std::string> digest = file_digest(path);
  if (!digest) return std::nullopt;
  return kBytesDigest + *digest;
}

// The digest of the file at `path` now, of the kind `stored` was taken of (none when it can't be
// taken).
std::optional<std::string> digest_now(const std::string& path, const std::string& stored) {
  if (stored.empty()) return std::nullopt;
  if (stored.front() == kBytesDigest) return bytes_digest(path);
  if (stored.front() != kAnswerDigest) return std::nullopt;
  try {
    // `true` asks for the direct read, so the answer describes the photo's own file and not its
    // sidecar.
    const std::string answer = read_metadata(path, true).data.content_digest;
    if (answer.empty()) return std::nullopt;
    return kAnswerDigest + answer;
  } catch (const Error&) {
    return std::nullopt;
  }
}

// Whether the file at `path`, stamped `now`, still holds what `stored` describes.
bool same_content(const FileStamp& stored, const FileStamp& now, const std::string& path) {
  // Equal stamps settle it without opening the file. Without a stored digest, or when more than
  // the change time differs, the file counts as changed.
  if (same_file_stamp(stored, now)) return true;
  if (!stored.digest || !only_change_time_differs(stored, now)) return false;
  // A digest that can't be taken now is nullopt and never equals the stored one, so an unreadable
  // file counts as changed.
  return digest_now(path, *stored.digest) == stored.digest;
}

}  // namespace

PhotoStamps photo_stamps_on_disk(const std::string& photo_path, SidecarFinder& finder) {
  PhotoStamps stamps;
  stamps.photo = file_stamp_on_disk(photo_path);
  if (std::optional<std::string> side = finder.find(photo_path)) {
    stamps.sidecar = file_stamp_on_disk(*side);
    if (stamps.sidecar) stamps.sidecar->digest = bytes_digest(*side);
  }
  return stamps;
}

PhotoStamps with_answer_digest(PhotoStamps stamps, const ExifData& read) {
  // An empty answer digest is not stored, so a later change-time difference on this photo can't be
  // excused.
  if (stamps.photo && !read.content_digest.empty()) stamps.photo->digest = kAnswerDigest + read.content_digest;
  return stamps;
}

PhotoStamps photo_stamps_after_own_write(const std::string& photo_path, const PhotoStamps& before) {
  PhotoStamps now = photo_stamps_on_disk(photo_path);
  if (!now.photo) return now;
  // Keeping the old digest avoids reading the file again. For example, a rename that moves only
  // the change time keeps an answer digest as it was, while a rewrite that alters the size gets a
  // new digest of its bytes.
  const bool untouched = before.photo && before.photo->digest &&
                         (same_file_stamp(*before.photo, *now.photo) ||
                          only_change_time_differs(*before.photo, *now.photo));
  now.photo->digest = untouched ? before.photo->digest : bytes_digest(photo_path);
  return now;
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
  // A row without a photo stamp has nothing to compare, so only a missing file is refused for it.
  if (stored.photo && !same_content(*stored.photo, *photo, photo_path)) return photo_changed_message(photo_path);
  if (!stored.sidecar_known) return std::nullopt;
  const std::optional<std::string> side = find_sidecar(photo_path);
  const std::optional<FileStamp> now = side ? file_stamp_on_disk(*side) : std::nullopt;
  // The first half catches a sidecar created or deleted since the read. The second runs only when
  // both exist, which makes the dereferences valid.
  if (stored.sidecar.has_value() != now.has_value() ||
      (now && !same_content(*stored.sidecar, *now, *side))) {
    // A deleted sidecar has no found path, so the message names the one that would belong to the
    // photo.
    return sidecar_changed_message(photo_path, side.value_or(sidecar_path(photo_path)));
  }
  return std::nullopt;
}

void refuse_changed_on_disk(const PhotoStamps& stored, const std::string& photo_path) {
  if (std::optional<std::string> reason = changed_on_disk(stored, photo_path)) throw Error(*reason);
}

bool photo_files_unchanged(Db& db, int64_t photo_id, const std::string& photo_path) {
  const PhotoStamps stored = photo_stamps_in_catalog(db, photo_id);
  // The stamp is tested here because changed_on_disk lets an unstamped row pass.
  return stored.photo && !changed_on_disk(stored, photo_path);
}

void restamp_after_own_write(Db& db, int64_t photo_id, const std::string& photo_path,
                             bool unchanged_before) {
  if (!unchanged_before) return;
  // The row's old stamps are read before they are overwritten, as they decide whether the photo's
  // digest can be kept.
  write_photo_stamps(db, photo_id, photo_stamps_after_own_write(photo_path, photo_stamps_in_catalog(db, photo_id)));
}

}  // namespace phorvex
