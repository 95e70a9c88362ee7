/*
 * Reads the photo's row first, then makes and serialises the preview on the blocking pool.
 */
#include "app/src/thumbnails/preview_command.h"

#include "app/platform/blocking_job.h"
#include "app/src/thumbnails/interactive_read_gate.h"
#include "app/src/thumbnails/preview.h"
#include "app/src/thumbnails/thumbnail_command.h"

namespace phorvex {

Pending<JsonText> get_preview(CatalogState& state, int64_t photo_id) {
  PhotoImageSource photo = load_photo_image_source(state, photo_id);
  // The job owns its copy of the row and no longer needs state.
  return blocking_pending([photo = std::move(photo)] {
    std::string bytes;
    {
      // Released before the JSON is written, so background jobs can start again sooner.
      InteractiveReadGate::InteractiveReadGuard reading = enter_interactive_read();
      bytes = make_preview(photo.path, photo.orientation);
    }
    return JsonText{json_byte_array(bytes)};
  });
}

}  // namespace phorvex
