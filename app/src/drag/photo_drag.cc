/*
 * Turns photo ids into a desktop drag: the catalog gives their paths, the paths are narrowed to
 * what exists on disk, a thumbnail becomes the PNG shown, and the shell starts the drag on the
 * main thread. start_photo_drag runs these steps in order and blocks its own task twice, for the
 * image and for the main thread's answer. A missing thumbnail only changes the picture, while
 * having no files ends the command with an error.
 */
#include "app/src/drag/photo_drag.h"

#include <sys/stat.h>

#include <future>
#include <memory>
#include <optional>

#include "app/platform/regular_file.h"
#include "app/platform/task_runtime.h"
#include "app/src/catalog/listed_ids.h"
#include "app/src/core/error.h"
#include "app/src/exiftool/metadata_reader.h"
#include "app/src/images/image_decoder.h"
#include "app/src/images/png_codec.h"
#include "app/src/thumbnails/thumbnail_name.h"

namespace phorvex {
namespace {

constexpr const char* kNothingToDrag = "None of these photos' files could be found on disk";

struct LookedUpPhoto {
  int64_t id;
  std::string path;
};

Image fallback_drag_image() {
  Image image(96, 72);
  for (size_t i = 0; i < image.rgb.size(); i += 3) {
    image.rgb[i] = 42;
    image.rgb[i + 1] = 38;
    image.rgb[i + 2] = 33;
  }
  return image;
}

std::vector<unsigned char> as_bytes(const std::string& png) {
  return std::vector<unsigned char>(png.begin(), png.end());
}

std::vector<LookedUpPhoto> look_up(CatalogState& state, const std::vector<int64_t>& ids) {
  return state.db.with([&](Db& db) {
    std::vector<LookedUpPhoto> found;
    // A photo listed twice is dragged once; one no longer in the catalog is left out.
    const ListedIds listed = ListedIds::photos(db, ids);
    // Ordering by position keeps the caller's order, so the first row is the first listed photo
    // still in the catalog. The strict get_text throws on a NULL path, which ends the whole
    // lookup.
    Statement stmt = db.prepare(
        "SELECT p.id, p.path FROM temp.listed_ids l JOIN photos p ON p.id = l.id "
        "ORDER BY l.position");
    while (stmt.step()) {
      found.push_back({stmt.get_int64(0), stmt.get_text(1)});
    }
    return found;
  });
}

// Waits for a blocking-pool job; a job dropped by a shutting-down runtime is its failure text.
template <typename T>
T wait_for(std::future<T> job) {
  try {
    // An exception thrown inside the job is rethrown here unchanged; only a broken promise is
    // turned into an Error.
    return job.get();
  } catch (const std::future_error& e) {
    throw Error(e.what());
  }
}

}  // namespace

std::vector<std::string> existing_files(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& path : paths) {
    struct stat st;
    // Any stat failure drops the path silently, a denied directory as well as a missing file.
    if (::stat(path.c_str(), &st) == 0) out.push_back(path);
  }
  return out;
}

std::vector<std::string> collect_drag_files(const std::vector<std::string>& photo_paths,
                                            bool include_sidecars) {
  std::vector<std::string> files = existing_files(photo_paths);
  if (!include_sidecars) return files;
  std::vector<std::string> sidecars;
  // Sidecars are derived from the surviving files, so a missing photo never contributes one. With
  // a and b present and a sidecar only for b, the result is a, b, b's sidecar.
  for (const std::string& photo : files) sidecars.push_back(sidecar_path(photo));
  for (std::string& sidecar : existing_files(sidecars)) files.push_back(std::move(sidecar));
  return files;
}

std::vector<unsigned char> make_drag_image(const std::filesystem::path& thumbnail) {
  try {
    std::string bytes = read_regular_file(thumbnail.string(), Links::kFollow);
    return as_bytes(encode_png(decode_image(bytes)));
  } catch (const Error&) {
    // Not cached yet or damaged: the plain image stands in.
  }
  // This encoding sits outside the try, so a failure here reaches the caller.
  return as_bytes(encode_png(fallback_drag_image()));
}

void start_photo_drag(CatalogState& state, Shell& shell, const std::string& window,
                      const std::vector<int64_t>& photo_ids, bool include_sidecars) {
  std::vector<LookedUpPhoto> photos = look_up(state, photo_ids);
  std::vector<std::string> photo_paths;
  for (const LookedUpPhoto& p : photos) photo_paths.push_back(p.path);
  std::vector<std::string> files = collect_drag_files(photo_paths, include_sidecars);
  if (files.empty()) throw Error(kNothingToDrag);

  // front() is valid because a non-empty files list implies at least one photo. That photo
  // supplies the picture even when its own file is missing and another's is dragged.
  std::filesystem::path thumbnail =
      state.thumbnails_dir / thumbnail_file_name(photos.front().id, photos.front().path);
  std::vector<unsigned char> png = wait_for(
      TaskRuntime::global().spawn_blocking([thumbnail] { return make_drag_image(thumbnail); }));

  // The drag begins on the main thread; its one answer comes back through a promise that this
  // task waits for on the blocking pool, never on the main thread.
  auto result = std::make_shared<std::promise<std::optional<std::string>>>();
  std::future<std::optional<std::string>> started = result->get_future();
  bool queued = shell.run_on_main([&shell, result, window, files, png]() mutable {
    try {
      // An empty optional means the drag began and a text is the failure; exceptions become text
      // too, so the waiting task gets an answer instead of the main thread getting the exception.
      result->set_value(shell.start_drag(window, files, png));
    } catch (const std::exception& e) {
      result->set_value(std::string(e.what()));
    }
  });
  if (!queued) throw Error("The drag could not be handed to the main thread");
  std::optional<std::string> failure = wait_for(TaskRuntime::global().spawn_blocking(
      [started = std::move(started)]() mutable { return started.get(); }));
  if (failure) throw Error(*failure);
}

}  // namespace phorvex
