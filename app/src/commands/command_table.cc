/*
 * Maps the command names the page sends to the code that runs them. Each row pairs a name and a
 * kind with a small lambda, which passes the command's function and its input specs to call; that
 * gathers the inputs from the CommandInput, runs the function and turns its result into a
 * CommandAnswer. Lookup by name goes through a hash index built once from the rows, on the first
 * search. The index points into the table, so the table has to stay unchanged once built, and the
 * names in it have to be unique.
 */
#include "app/src/commands/command_table.h"

#include <unordered_map>

#include "app/src/catalog/default_metadata.h"
#include "app/src/catalog/library_settings.h"
#include "app/src/contact_sheet/contact_sheet_command.h"
#include "app/src/commands/library_commands.h"
#include "app/src/editing/discard_photos.h"
#include "app/src/editing/export_photos.h"
#include "app/src/editing/field_edit.h"
#include "app/src/editing/rename_photos.h"
#include "app/src/editing/restore_values.h"
#include "app/src/editing/save_photos.h"
#include "app/src/editing/text_file.h"
#include "app/src/catalog/write_mode.h"
#include "app/src/keywords/keyword_sets.h"
#include "app/src/keywords/keywords.h"
#include "app/src/makernotes/maker_notes_command.h"
#include "app/src/open_with/open_with_apps.h"
#include "app/src/quicklook/quicklook_control.h"
#include "app/src/core/error.h"
#include "app/src/drag/photo_drag.h"
#include "app/src/geocode/reverse_geocode.h"
#include "app/src/gpx_track/geotag_commands.h"
#include "app/src/gpx_track/gpx_offset_suggestion.h"
#include "app/src/import/import_folder.h"
#include "app/src/import/remove_folder.h"
#include "app/src/import/rescan.h"
#include "app/src/inspector/inspector_commands.h"
#include "app/src/inspector/open_in_inspector.h"
#include "app/src/thumbnails/preview_command.h"
#include "app/src/thumbnails/thumbnail_command.h"
#include "app/src/trash/restore_trashed.h"
#include "app/src/trash/trash_photos.h"

namespace phorvex {
namespace {

using namespace in;  // NOLINT: the arms read as declarations

// Short local names that keep each row on one line. The kind is only stored with the row here:
// nothing in the lambda depends on it, so changing a row's kind does not change how its inputs are
// read or its answer is built.
constexpr CommandKind kAtOnce = CommandKind::kAtOnce;
// A kind of its own, separate from how the answer is made: whether a command answers later is
// settled by its function's result type, since a Pending result becomes a LaterAnswer in
// to_answer.
constexpr CommandKind kTask = CommandKind::kTask;

}  // namespace

// The specs of a row must stand in the order of the function's parameters, because call passes the
// decoded values by position. For discard_photo, Catalog{} yields the catalog state and
// Int{"photoId"} an int64_t, and discard_photo is called with those two. The order also decides
// which error the page sees: edit_photo_field sent {"value":"x"} stops at the missing photoId,
// before field is looked at, and the function does not run. The key strings must match the page's
// argument names exactly, while the order of keys in the JSON text does not matter.
const std::vector<CommandSpec>& command_table() {
  // Built on the first call and shared afterwards; the language makes concurrent first calls wait
  // for one construction. In apply_fields, reading photoIds starts the parse, and the announced
  // fields list is decoded during it, before its own turn comes. trash_photos goes through a
  // lambda that fixes the call to the state and the ids: a function name handed straight to call
  // must denote a single function, and default arguments would not be filled in.
  static const std::vector<CommandSpec> table = {
      {"get_catalog", kAtOnce, [](CommandInput& c) { return call(c, get_catalog, Catalog{}); }},
      {"clear_library", kAtOnce, [](CommandInput& c) { return call(c, clear_library, Catalog{}); }},
      {"save_photos", kTask, [](CommandInput& c) { return call(c, save_photos, Catalog{}, IntList{"photoIds"}); }},
      {"edit_photo_field", kAtOnce, [](CommandInput& c) { return call(c, edit_photo_field, Catalog{}, Int{"photoId"}, Str{"field"}, Str{"value"}); }},
      {"discard_all_dirty", kAtOnce, [](CommandInput& c) { return call(c, discard_all_dirty, Catalog{}); }},
      {"set_photo_keywords", kAtOnce, [](CommandInput& c) { return call(c, set_photo_keywords, Catalog{}, Int{"photoId"}, StrList{"keywords"}); }},
      {"add_keywords_to_photos", kAtOnce, [](CommandInput& c) { return call(c, add_keywords_to_photos, Catalog{}, IntList{"photoIds"}, StrList{"keywords"}); }},
      {"set_keywords_for_photos", kAtOnce, [](CommandInput& c) { return call(c, set_keywords_for_photos, Catalog{}, IntList{"photoIds"}, StrList{"keywords"}); }},
      {"add_keyword_set_item", kAtOnce, [](CommandInput& c) { return call(c, add_keyword_set_item, Catalog{}, Int{"setId"}, Str{"keyword"}); }},
      {"reorder_keyword_set_items", kAtOnce, [](CommandInput& c) { return call(c, reorder_keyword_set_items, Catalog{}, Int{"setId"}, IntList{"itemIds"}); }},
      {"suggest_gpx_offset", kAtOnce, [](CommandInput& c) { return call(c, suggest_gpx_offset, Catalog{}, IntList{"photoIds"}, Str{"gpxPath"}); }},
      {"remove_folder", kAtOnce, [](CommandInput& c) { return call(c, remove_folder, Catalog{}, Int{"folderId"}); }},
      {"get_library_sort", kAtOnce, [](CommandInput& c) { return call(c, get_library_sort, Catalog{}); }},
      {"set_library_sort", kAtOnce, [](CommandInput& c) { return call(c, set_library_sort, Catalog{}, Str{"key"}, Str{"direction"}); }},
      {"get_dismissed_insights", kAtOnce, [](CommandInput& c) { return call(c, get_dismissed_insights, Catalog{}); }},
      {"set_dismissed_insights", kAtOnce, [](CommandInput& c) { return call(c, set_dismissed_insights, Catalog{}, StrList{"types"}); }},
      {"import_folder", kTask, [](CommandInput& c) { return call(c, import_folder, App{}, Catalog{}, Str{"path"}); }},
      {"rescan_folder", kTask, [](CommandInput& c) { return call(c, rescan_folder, App{}, Catalog{}, Int{"folderId"}); }},
      {"rescan_library", kTask, [](CommandInput& c) { return call(c, rescan_library, App{}, Catalog{}); }},
      {"get_thumbnail", kTask, [](CommandInput& c) { return call(c, get_thumbnail, Catalog{}, Int{"photoId"}); }},
      {"get_preview", kTask, [](CommandInput& c) { return call(c, get_preview, Catalog{}, Int{"photoId"}); }},
      {"get_maker_notes", kTask, [](CommandInput& c) { return call(c, get_maker_notes, Catalog{}, Int{"photoId"}); }},
      {"apply_fields", kAtOnce, [](CommandInput& c) { return call(c, apply_fields, Catalog{}, IntList{"photoIds"}, RecList<FieldValue>{"fields"}); }},
      {"batch_edit_field", kAtOnce, [](CommandInput& c) { return call(c, batch_edit_field, Catalog{}, IntList{"photoIds"}, Str{"field"}, Str{"value"}); }},
      {"shift_timestamps", kAtOnce, [](CommandInput& c) { return call(c, shift_timestamps, Catalog{}, IntList{"photoIds"}, Int{"deltaSeconds"}); }},
      {"restore_photo_values", kAtOnce, [](CommandInput& c) { return call(c, restore_photo_values, Catalog{}, RecList<RememberedPhoto>{"photos"}); }},
      {"discard_photo", kAtOnce, [](CommandInput& c) { return call(c, discard_photo, Catalog{}, Int{"photoId"}); }},
      {"save_all_dirty", kTask, [](CommandInput& c) { return call(c, save_all_dirty, Catalog{}); }},
      {"get_write_mode", kAtOnce, [](CommandInput& c) { return call(c, get_write_mode, Catalog{}); }},
      {"set_write_mode", kAtOnce, [](CommandInput& c) { return call(c, set_write_mode, Catalog{}, Str{"mode"}); }},
      {"export_photos", kAtOnce, [](CommandInput& c) { return call(c, export_photos, Catalog{}, IntList{"photoIds"}, Str{"destDir"}, Rec<StripOptionsInput>{"strip"}); }},
      {"write_text_file", kAtOnce, [](CommandInput& c) { return call(c, write_text_file, Str{"path"}, Str{"content"}); }},
      {"get_keyword_vocabulary", kAtOnce, [](CommandInput& c) { return call(c, get_keyword_vocabulary, Catalog{}); }},
      {"get_keyword_sets", kAtOnce, [](CommandInput& c) { return call(c, get_keyword_sets, Catalog{}); }},
      {"create_keyword_set", kAtOnce, [](CommandInput& c) { return call(c, create_keyword_set, Catalog{}, Str{"name"}); }},
      {"rename_keyword_set", kAtOnce, [](CommandInput& c) { return call(c, rename_keyword_set, Catalog{}, Int{"id"}, Str{"name"}); }},
      {"delete_keyword_set", kAtOnce, [](CommandInput& c) { return call(c, delete_keyword_set, Catalog{}, Int{"id"}); }},
      {"remove_keyword_set_item", kAtOnce, [](CommandInput& c) { return call(c, remove_keyword_set_item, Catalog{}, Int{"itemId"}); }},
      {"get_default_metadata", kAtOnce, [](CommandInput& c) { return call(c, get_default_metadata, Catalog{}); }},
      {"set_default_metadata", kAtOnce, [](CommandInput& c) { return call(c, set_default_metadata, Catalog{}, OptStr{"copyright"}, OptStr{"artist"}); }},
      {"preview_geotag_from_gpx", kAtOnce, [](CommandInput& c) { return call(c, preview_geotag_from_gpx, Catalog{}, IntList{"photoIds"}, Str{"gpxPath"}, Int{"timeOffsetSeconds"}, Int{"maxGapSeconds"}); }},
      {"apply_geotag_from_gpx", kAtOnce, [](CommandInput& c) { return call(c, apply_geotag_from_gpx, Catalog{}, IntList{"photoIds"}, Str{"gpxPath"}, Int{"timeOffsetSeconds"}, Int{"maxGapSeconds"}); }},
      {"trash_photos", kTask, [](CommandInput& c) { return call(c, [](CatalogState& s, const std::vector<int64_t>& ids) { return trash_photos(s, ids); }, Catalog{}, IntList{"photoIds"}); }},
      {"restore_trashed", kTask, [](CommandInput& c) { return call(c, restore_trashed, Catalog{}, UInt{"token"}); }},
      {"rename_photos", kTask, [](CommandInput& c) { return call(c, rename_photos, Catalog{}, RecList<RenameRequest>{"renames"}); }},
      {"reverse_geocode_photo", kTask, [](CommandInput& c) { return call(c, reverse_geocode_photo, Catalog{}, Int{"photoId"}); }},
      {"generate_contact_sheet", kTask, [](CommandInput& c) { return call(c, generate_contact_sheet, Catalog{}, RecList<ContactSheetPhotoInput>{"photos"}, StrList{"columnHeaders"}, Str{"format"}, Str{"pageOrientation"}, Str{"theme"}, Str{"destPath"}); }},
      {"take_inspector_files", kAtOnce, [](CommandInput& c) { return call(c, take_inspector_files, Inspector{}); }},
      {"inspector_add_folder", kAtOnce, [](CommandInput& c) { return call(c, inspector_add_folder, App{}, Inspector{}, Str{"path"}); }},
      {"inspect_file", kTask, [](CommandInput& c) { return call(c, inspect_file, Inspector{}, Str{"path"}); }},
      {"get_inspector_preview", kTask, [](CommandInput& c) { return call(c, get_inspector_preview, Inspector{}, Str{"path"}); }},
      {"get_open_with_apps", kAtOnce, [](CommandInput& c) { return call(c, get_open_with_apps, Catalog{}); }},
      {"remember_open_with_app", kAtOnce, [](CommandInput& c) { return call(c, remember_open_with_app, Catalog{}, Str{"appPath"}); }},
      {"remove_open_with_app", kAtOnce, [](CommandInput& c) { return call(c, remove_open_with_app, Catalog{}, Str{"appPath"}); }},
      {"get_quicklook_status", kTask, [](CommandInput& c) { return call(c, get_quicklook_status); }},
      {"set_quicklook_enabled", kTask, [](CommandInput& c) { return call(c, set_quicklook_enabled, Bool{"enabled"}); }},
      {"start_photo_drag", kTask, [](CommandInput& c) { return call(c, start_photo_drag, Catalog{}, App{}, Window{}, IntList{"photoIds"}, Bool{"includeSidecars"}); }},
  };
  // Returned by reference, so callers see the same rows and the addresses of the specs stay the
  // same between calls.
  return table;
}

// Finds the row by exact, case-sensitive name, or gives nullptr, which the caller must test before
// using it. The pointer refers to a row of the shared table, so the caller must not delete it. The
// name is needed only during the search and is not kept.
const CommandSpec* find_command(std::string_view name) {
  // Initialised once, like the table; building it calls command_table(), so the rows exist before
  // the first pointer to one is taken.
  static const auto* index = [] {
    // Allocated and kept for the life of the process, so no destructor runs for the map at exit.
    // Its keys are views, not copies: the characters belong to the specs' names.
    auto* map = new std::unordered_map<std::string_view, const CommandSpec*>();
    // The loop variable has to be a reference, since the address of a copy would dangle after its
    // turn. emplace keeps the first entry for a key, so a second row with the same name would be
    // left out without an error and could not be found here.
    for (const CommandSpec& spec : command_table()) map->emplace(spec.name, &spec);
    return map;
  }();
  auto it = index->find(name);
  return it == index->end() ? nullptr : it->second;
}

}  // namespace phorvex
