/*
 * Answers a page request for one photo's maker notes: it copies the photo's row out of the
 * catalog, reads the file on the blocking pool, waits for that task and returns the result as
 * JSON.
 */
#include "app/src/makernotes/maker_notes_command.h"

#include <future>

#include "app/platform/task_runtime.h"
#include "app/src/catalog/photo.h"
#include "app/src/core/error.h"

namespace phorvex {

nlohmann::ordered_json get_maker_notes(CatalogState& state, int64_t photo_id) {
  struct Row {
    std::string path;
    std::optional<std::string> make, model;
    int64_t orientation;
  };
  Row row = state.db.with([&](Db& db) {
    Statement stmt = db.prepare("SELECT path, make, model, orientation FROM photos WHERE id = ?1");
    stmt.bind(1, photo_id);
    if (!stmt.step()) throw PhotoNotFound();
    return Row{stmt.get_text(0), stmt.get_optional_text(1), stmt.get_optional_text(2),
               stmt.get_int64(3)};
  });
  // The task captures its own copy of the row, so it holds no reference to this frame or to the
  // database.
  std::future<MakerNoteInfo> read = TaskRuntime::global().spawn_blocking(
      [row] { return read_maker_notes(row.path, row.make, row.model, row.orientation); });
  MakerNoteInfo info;
  try {
    info = read.get();
  } catch (const Error&) {
    // An Error already carries text meant for the page and passes unchanged; other exceptions get
    // a prefix below.
    throw;
  } catch (const std::exception& e) {
    throw Error(std::string("maker-note read failed: ") + e.what());
  }
  return maker_note_json(info);
}

}  // namespace phorvex
