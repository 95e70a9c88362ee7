/*
 * Checks the whole path of a command call: the lookup of its name in the table, the decoding of
 * its arguments, the choice between answering at once and starting a task, and the envelope that
 * comes back. One list of commands with accepted arguments feeds three of the tests: the table
 * check, the check of when each command answers, and the walk that puts a NUL into the texts. The
 * timing tests build their own bridge on a runtime with one blocked worker, so that a started task
 * can't answer before the test lets it. The fault tests go round the table and hand
 * run_command_spec a spec of their own whose body throws while it holds the catalog lock. They
 * then make ordinary calls on the same state to see what the fault left behind.
 */
#include "app/src/commands/dispatch_command.h"

#include <gmock/gmock.h>

#include <new>
#include <set>
#include <system_error>

#include <algorithm>
#include <filesystem>

#include "app/platform/user_messages.h"
#include "app/src/commands/command_table.h"
#include "app/src/core/utf8.h"
#include "tests/bridge_test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// One row of kCommands. The kind is written out here by hand rather than read from the table, so
// that a command moved from one kind to the other fails the table test.
struct CommandCase {
  const char* name;
  CommandKind kind;
  // These must decode, but the command may still fail on them: an err envelope is accepted as long
  // as it doesn't say "invalid args".
  const char* args;  // valid arguments
};

// Every command with arguments it accepts. Ids name nothing, paths lie nowhere: the point is
// that decoding passes and the call is answered once, at once or later as its kind says.
const CommandCase kCommands[] = {
    {"get_catalog", CommandKind::kAtOnce, "{}"},
    {"clear_library", CommandKind::kAtOnce, "{}"},
    {"save_photos", CommandKind::kTask, R"({"photoIds":[]})"},
    {"edit_photo_field", CommandKind::kAtOnce, R"({"photoId":99,"field":"title","value":"x"})"},
    {"discard_all_dirty", CommandKind::kAtOnce, "{}"},
    {"set_photo_keywords", CommandKind::kAtOnce, R"({"photoId":99,"keywords":["a"]})"},
    {"add_keywords_to_photos", CommandKind::kAtOnce, R"({"photoIds":[99],"keywords":["a"]})"},
    {"set_keywords_for_photos", CommandKind::kAtOnce, R"({"photoIds":[99],"keywords":[]})"},
    {"add_keyword_set_item", CommandKind::kAtOnce, R"({"setId":99,"keyword":"   "})"},
    {"reorder_keyword_set_items", CommandKind::kAtOnce, R"({"setId":99,"itemIds":[1,2]})"},
    {"suggest_gpx_offset", CommandKind::kAtOnce, R"({"photoIds":[99],"gpxPath":"/nonexistent/t.gpx"})"},
    {"remove_folder", CommandKind::kAtOnce, R"({"folderId":99})"},
    {"get_library_sort", CommandKind::kAtOnce, "{}"},
    {"set_library_sort", CommandKind::kAtOnce, R"({"key":"dateTaken","direction":"asc"})"},
    {"get_dismissed_insights", CommandKind::kAtOnce, "{}"},
    {"set_dismissed_insights", CommandKind::kAtOnce, R"({"types":["lens"]})"},
    {"import_folder", CommandKind::kTask, R"({"path":"/nonexistent/photos"})"},
    {"rescan_folder", CommandKind::kTask, R"({"folderId":99})"},
    {"rescan_library", CommandKind::kTask, "{}"},
    {"get_thumbnail", CommandKind::kTask, R"({"photoId":99})"},
    {"get_preview", CommandKind::kTask, R"({"photoId":99})"},
    {"get_maker_notes", CommandKind::kTask, R"({"photoId":99})"},
    {"apply_fields", CommandKind::kAtOnce, R"({"photoIds":[99],"fields":[{"field":"title","value":"t"}]})"},
    {"batch_edit_field", CommandKind::kAtOnce, R"({"photoIds":[99],"field":"title","value":"t"})"},
    {"shift_timestamps", CommandKind::kAtOnce, R"({"photoIds":[99],"deltaSeconds":-60})"},
    {"restore_photo_values", CommandKind::kAtOnce,
     R"({"photos":[{"photoId":99,"fields":[{"field":"rating","value":-1}],"keywords":null}]})"},
    {"discard_photo", CommandKind::kAtOnce, R"({"photoId":99})"},
    {"save_all_dirty", CommandKind::kTask, "{}"},
    {"get_write_mode", CommandKind::kAtOnce, "{}"},
    {"set_write_mode", CommandKind::kAtOnce, R"({"mode":"sidecar"})"},
    {"export_photos", CommandKind::kAtOnce,
     R"({"photoIds":[99],"destDir":"/nonexistent/out","strip":{"gps":true,"serialNumbers":false,"makerNotes":false,"keywordsAndCredit":false,"everything":false}})"},
    {"write_text_file", CommandKind::kAtOnce, R"({"path":"/nonexistent/dir/a.csv","content":"x"})"},
    {"get_keyword_vocabulary", CommandKind::kAtOnce, "{}"},
    {"get_keyword_sets", CommandKind::kAtOnce, "{}"},
    {"create_keyword_set", CommandKind::kAtOnce, R"({"name":"Travel"})"},
    {"rename_keyword_set", CommandKind::kAtOnce, R"({"id":99,"name":"Trips"})"},
    {"delete_keyword_set", CommandKind::kAtOnce, R"({"id":99})"},
    {"remove_keyword_set_item", CommandKind::kAtOnce, R"({"itemId":99})"},
    {"get_default_metadata", CommandKind::kAtOnce, "{}"},
    {"set_default_metadata", CommandKind::kAtOnce, R"({"artist":"A. Person"})"},
    {"preview_geotag_from_gpx", CommandKind::kAtOnce,
     R"({"photoIds":[99],"gpxPath":"/nonexistent/t.gpx","timeOffsetSeconds":0,"maxGapSeconds":60})"},
    {"apply_geotag_from_gpx", CommandKind::kAtOnce,
     R"({"photoIds":[99],"gpxPath":"/nonexistent/t.gpx","timeOffsetSeconds":0,"maxGapSeconds":60})"},
    {"trash_photos", CommandKind::kTask, R"({"photoIds":[]})"},
    {"restore_trashed", CommandKind::kTask, R"({"token":18446744073709551615})"},
    {"rename_photos", CommandKind::kTask, R"({"renames":[{"photoId":99,"newFilename":"b.jpg"}]})"},
    {"reverse_geocode_photo", CommandKind::kTask, R"({"photoId":99})"},
    {"generate_contact_sheet", CommandKind::kTask,
     R"({"photos":[{"id":99,"captionLines":["a"],"columns":[]}],"columnHeaders":[],"format":"classic","pageOrientation":"portrait","theme":"light","destPath":"/nonexistent/s.pdf"})"},
    {"take_inspector_files", CommandKind::kAtOnce, "{}"},
    {"inspector_add_folder", CommandKind::kAtOnce, R"({"path":"/nonexistent/folder"})"},
    {"inspect_file", CommandKind::kTask, R"({"path":"/nonexistent/a.jpg"})"},
    {"get_inspector_preview", CommandKind::kTask, R"({"path":"/nonexistent/a.jpg"})"},
    {"get_open_with_apps", CommandKind::kAtOnce, "{}"},
    {"remember_open_with_app", CommandKind::kAtOnce, R"({"appPath":"/nonexistent/app.desktop"})"},
    {"remove_open_with_app", CommandKind::kAtOnce, R"({"appPath":"/nonexistent/app.desktop"})"},
    {"get_quicklook_status", CommandKind::kTask, "{}"},
    {"set_quicklook_enabled", CommandKind::kTask, R"({"enabled":false})"},
    {"start_photo_drag", CommandKind::kTask, R"({"photoIds":[],"includeSidecars":false})"},
};

// Compares in both directions: the loop finds a listed command that the table lacks or holds with
// another kind, and the set comparison finds a table entry that isn't listed in kCommands. A new
// command therefore needs a row there.
TEST(CommandTableTest, HoldsExactlyTheCommandsWithTheirKinds) {
  std::set<std::string> expected, actual;
  for (const auto& c : kCommands) {
    expected.insert(c.name);
    const CommandSpec* spec = find_command(c.name);
    // ASSERT rather than EXPECT, because the next line dereferences spec.
    ASSERT_NE(spec, nullptr) << c.name;
    EXPECT_EQ(spec->kind, c.kind) << c.name;
  }
  for (const auto& spec : command_table()) actual.insert(std::string(spec.name));
  EXPECT_EQ(actual, expected);
  // The sets drop duplicates, so a name entered twice in the table would pass the comparison
  // above; only the size of the vector shows it.
  EXPECT_EQ(command_table().size(), expected.size());
}

// Near misses in case, in a trailing space and in a trailing NUL must not match; the last check
// shows that the name they are made from does.
TEST(CommandTableTest, MatchesNamesByteForByte) {
  EXPECT_EQ(find_command("Get_catalog"), nullptr);
  EXPECT_EQ(find_command("get_catalog "), nullptr);
  // The length is given because a string_view built from the bare literal would stop at the NUL
  // and equal the real name. "get_catalog" has 11 bytes, so 12 takes in the NUL.
  EXPECT_EQ(find_command(std::string_view("get_catalog\0", 12)), nullptr);
  EXPECT_NE(find_command("get_catalog"), nullptr);
}

// Adds nothing to the base; it gives these tests a suite of their own, apart from the
// parameterized one below that shares the same base.
class DispatchTest : public testing::BridgeTest {};

// Runs every command with valid arguments while the runtime's only worker is held: commands
// answered at once have answered when handle returns, tasks have not; released, every task
// answers exactly once.
TEST_F(DispatchTest, AnswersEveryCommandOnceAtOnceOrLaterByKind) {
  // The test makes its own runtime and bridge rather than using the fixture's, because it has to
  // block the worker that would run the tasks. The state and shell are still the fixture's.
  TaskRuntime held_runtime(1);
  PageBridge bridge(shell_, state_, held_runtime);
  std::promise<void> release;
  auto gate = release.get_future().share();
  // This must be spawned before any command, so that it takes the single worker first and later
  // tasks wait behind it. The closure holds a copy of the shared future.
  held_runtime.spawn([gate] { gate.wait(); });

  // What the test keeps for one call. The answers and the promise are shared with the reply
  // callback, which for a task runs after the loop iteration that created them has ended.
  struct Pending {
    const CommandCase* command;
    // A list rather than a single string, so that a second answer to the same call shows up as a
    // size of 2 instead of overwriting the first.
    std::shared_ptr<std::vector<std::string>> answers;
    std::shared_ptr<std::promise<void>> done;
  };
  std::vector<Pending> pending;
  for (const auto& c : kCommands) {
    auto answers = std::make_shared<std::vector<std::string>>();
    auto done = std::make_shared<std::promise<void>>();
    auto mutex = std::make_shared<std::mutex>();
    // The mutex covers replies that arrive from different threads. The promise is set on the first
    // answer only: a second set_value would throw inside the callback, whereas a second answer is
    // meant to be stored and counted below.
    bridge.handle(PageCall{"main", c.name, c.args, [answers, done, mutex](std::string envelope) {
                             std::lock_guard<std::mutex> lock(*mutex);
                             answers->push_back(std::move(envelope));
                             if (answers->size() == 1) done->set_value();
                           }});
    // The arguments in kCommands are far shorter than kLongestArgumentsAtOnce, so the kind alone
    // decides which branch run_command_spec takes. With the worker still blocked, a task that has
    // an answer here must have run on the calling thread.
    if (c.kind == CommandKind::kAtOnce) {
      EXPECT_EQ(answers->size(), 1u) << c.name << " was not answered before handle returned";
    } else {
      EXPECT_TRUE(answers->empty()) << c.name << " answered before its task ran";
    }
    pending.push_back({&c, answers, done});
  }
  // Opened only after the last call has been handed in, so that the checks for "not answered yet"
  // cover all the tasks and not just the early ones.
  release.set_value();
  for (auto& p : pending) {
    // The limit turns a command that never answers into a failure with its name instead of a test
    // that hangs. get_future may be called once per promise, which holds here because each entry
    // is visited once.
    ASSERT_EQ(p.done->get_future().wait_for(std::chrono::seconds(120)), std::future_status::ready)
        << p.command->name;
  }
  // The counts are read after this and not as each first answer arrives, so an extra reply sent in
  // the meantime is counted too.
  held_runtime.shutdown();
  for (auto& p : pending) {
    ASSERT_EQ(p.answers->size(), 1u) << p.command->name;
    auto envelope = nlohmann::json::parse(p.answers->front());
    // Exactly one key, either "ok" or "err". Both outcomes are fine, since the ids and paths sent
    // name nothing that exists.
    EXPECT_TRUE(envelope.size() == 1 && (envelope.contains("ok") || envelope.contains("err")))
        << p.command->name << ": " << p.answers->front();
    // Tells a command that ran and failed from one that was stopped at its arguments; the latter
    // would mean that the row in kCommands is out of date.
    EXPECT_THAT(p.answers->front(), Not(HasSubstr("invalid args"))) << p.command->name;
  }
}

// A call of a command answered at once whose arguments are too long to decode at once is
// started as a task: the calls behind it are answered meanwhile.
TEST_F(DispatchTest, AnAtOnceCallWithVeryLongArgumentsDoesNotHoldTheCallsBehindIt) {
  // As in the test above, one worker that is blocked first: a call that became a task stays
  // unanswered until the release, and a call run on this thread does not.
  TaskRuntime held_runtime(1);
  PageBridge bridge(shell_, state_, held_runtime);
  std::promise<void> release;
  held_runtime.spawn([gate = release.get_future().share()] { gate.wait(); });
  // Builds a JSON list just past the limit. Each record adds 43 bytes to the opening bracket, so
  // the loop ends after 97,542 records with 4,194,307 bytes, against a limit of 4,194,304.
  std::string records = "[";
  while (records.size() <= kLongestArgumentsAtOnce) records += R"({"photoId":99,"fields":[],"keywords":null},)";
  // The loop leaves a comma at the end; overwriting it closes the list and keeps the text valid
  // JSON without changing its length.
  records.back() = ']';
  auto restored = std::make_shared<std::promise<std::string>>();
  // restore_photo_values is a command answered at once, so only the length of its arguments can
  // send it to the runtime.
  bridge.handle(PageCall{"main", "restore_photo_values", R"({"photos":)" + records + "}",
                         [restored](std::string envelope) { restored->set_value(std::move(envelope)); }});
  std::future<std::string> restore_answer = restored->get_future();
  std::string edited;
  // Capturing by reference works because this short call is answered on this thread before handle
  // returns, and the string outlives it.
  bridge.handle(PageCall{"main", "get_write_mode", "{}", [&](std::string envelope) { edited = envelope; }});
  EXPECT_EQ(edited, R"({"ok":"sidecar"})");
  // A wait of zero seconds only polls. A timeout proves that the long call, though sent first, has
  // not been answered while the one behind it has.
  EXPECT_EQ(restore_answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  release.set_value();
  ASSERT_EQ(restore_answer.wait_for(std::chrono::seconds(120)), std::future_status::ready);
  // The many records all carry photo id 99, which doesn't exist, and the answer counts one
  // failure, not 97,542. The comparison also shows that the long text was decoded in full once the
  // task ran.
  EXPECT_EQ(restore_answer.get(), R"({"ok":{"updated":0,"failed":1}})");
  held_runtime.shutdown();
}

// dispatch_command returns false for such a name and leaves the call open, so the caller has to
// send this message. An empty name takes the same road, which gives the two spaces in a row.
TEST_F(DispatchTest, AnUnknownNameIsNotFound) {
  EXPECT_EQ(error_of("Get_catalog"), "Command Get_catalog not found");
  EXPECT_EQ(error_of(""), "Command  not found");
}

// One row of kDecodeCases: a call and the exact message its arguments must produce.
struct DecodeCase {
  // Shown through SCOPED_TRACE when the row fails, as many rows share a command name.
  const char* what;
  const char* name;
  const char* args;
  // The complete message, not a part of it; the wording is compared to the byte.
  const char* error;  // nullptr: decoding passes
};

// Rules worth knowing before changing the decoder: a number with a decimal point is refused for an
// integer even when whole (3.0). 2^63 is out of range for a signed id, while 2^64 gets the "too
// large" text even for an unsigned one. A missing argument and a missing record field have
// different messages. When a key is given twice, the last one counts, so a wrong first list
// followed by an empty one passes. A contact sheet photo may be an object or an array of three
// elements.
const DecodeCase kDecodeCases[] = {
    {"fraction for an integer", "edit_photo_field", R"({"photoId":3.5,"field":"title","value":"x"})",
     "invalid args `photoId` for command `edit_photo_field`: invalid type: floating point `3.5`, "
     "expected a signed 64-bit integer"},
    {"whole float for an integer", "remove_folder", R"({"folderId":3.0})",
     "invalid args `folderId` for command `remove_folder`: invalid type: floating point `3.0`, "
     "expected a signed 64-bit integer"},
    {"string for an integer", "edit_photo_field", R"({"photoId":"3","field":"title","value":"x"})",
     "invalid args `photoId` for command `edit_photo_field`: invalid type: string \"3\", "
     "expected a signed 64-bit integer"},
    {"integer above the signed range", "discard_photo", R"({"photoId":9223372036854775808})",
     "invalid args `photoId` for command `discard_photo`: invalid value: integer "
     "`9223372036854775808`, expected a signed 64-bit integer"},
    {"missing key", "set_photo_keywords", R"({"photoId":1})",
     "invalid args `keywords` for command `set_photo_keywords`: command set_photo_keywords missing "
     "required key keywords"},
    {"null for a required key", "set_write_mode", R"({"mode":null})",
     "invalid args `mode` for command `set_write_mode`: invalid type: null, expected a string"},
    {"the first failure hides later ones", "edit_photo_field", R"({"photoId":"x","field":5})",
     "invalid args `photoId` for command `edit_photo_field`: invalid type: string \"x\", "
     "expected a signed 64-bit integer"},
    {"unsigned -1", "restore_trashed", R"({"token":-1})",
     "invalid args `token` for command `restore_trashed`: invalid value: integer `-1`, expected an "
     "unsigned 64-bit integer"},
    {"unsigned 2^64", "restore_trashed", R"({"token":18446744073709551616})",
     "invalid args `token` for command `restore_trashed`: invalid value: the number is too large: "
     "ids and counts are whole numbers of at most 64 bits"},
    {"an id past 64 bits", "discard_photo", R"({"photoId":100000000000000000000})",
     "invalid args `photoId` for command `discard_photo`: invalid value: the number is too large: "
     "ids and counts are whole numbers of at most 64 bits"},
    {"an id written with an exponent past 64 bits", "save_photos", R"({"photoIds":[1,-1e20]})",
     "invalid args `photoIds` for command `save_photos`: invalid value: the number is too large: "
     "ids and counts are whole numbers of at most 64 bits"},
    {"fraction inside an integer list", "save_photos", R"({"photoIds":[1,2.5]})",
     "invalid args `photoIds` for command `save_photos`: invalid type: floating point `2.5`, "
     "expected a signed 64-bit integer"},
    {"a single integer for a list", "trash_photos", R"({"photoIds":1})",
     "invalid args `photoIds` for command `trash_photos`: invalid type: integer `1`, expected a "
     "sequence"},
    {"record missing a field", "apply_fields", R"({"photoIds":[1],"fields":[{"field":"title"}]})",
     "invalid args `fields` for command `apply_fields`: missing field `value`"},
    {"remembered value of no kind", "restore_photo_values",
     R"({"photos":[{"photoId":1,"fields":[{"field":"rating","value":true}],"keywords":null}]})",
     "invalid args `photos` for command `restore_photo_values`: invalid type: boolean `true`, "
     "expected a string, a number or null"},
    {"record field of the wrong type", "rename_photos",
     R"({"renames":[{"photoId":1,"newFilename":7}]})",
     "invalid args `renames` for command `rename_photos`: invalid type: integer `7`, expected a "
     "string"},
    {"string for a boolean", "set_quicklook_enabled", R"({"enabled":"true"})",
     "invalid args `enabled` for command `set_quicklook_enabled`: invalid type: string \"true\", "
     "expected a boolean"},
    {"arguments that are not an object", "remove_folder", "[1]",
     "invalid args `folderId` for command `remove_folder`: command remove_folder missing required "
     "key folderId"},
    {"string-or-null left out", "set_default_metadata", R"({"artist":"A"})", nullptr},
    {"string-or-null given null", "set_default_metadata", R"({"copyright":null,"artist":null})", nullptr},
    {"extra keys ignored", "reorder_keyword_set_items", R"({"setId":1,"itemIds":[],"extra":[1,2]})",
     nullptr},
    {"unsigned maximum", "restore_trashed", R"({"token":18446744073709551615})", nullptr},
    {"contact sheet photo without caption lines", "generate_contact_sheet",
     R"({"photos":[{"id":1,"columns":[]}],"columnHeaders":[],"format":"x","pageOrientation":"x","theme":"x","destPath":"/nonexistent/s.pdf"})",
     "invalid args `photos` for command `generate_contact_sheet`: missing field `captionLines`"},
    {"contact sheet photo that is a string", "generate_contact_sheet",
     R"({"photos":["a.jpg"],"columnHeaders":[],"format":"x","pageOrientation":"x","theme":"x","destPath":"/nonexistent/s.pdf"})",
     "invalid args `photos` for command `generate_contact_sheet`: invalid type: string \"a.jpg\", "
     "expected a photo of the contact sheet"},
    {"contact sheet photo as a short array", "generate_contact_sheet",
     R"({"photos":[[1,[]]],"columnHeaders":[],"format":"x","pageOrientation":"x","theme":"x","destPath":"/nonexistent/s.pdf"})",
     "invalid args `photos` for command `generate_contact_sheet`: invalid length 2, expected a "
     "photo of the contact sheet (3 elements)"},
    {"export choices that are not an object", "export_photos",
     R"({"photoIds":[1],"destDir":"/nonexistent","strip":null})",
     "invalid args `strip` for command `export_photos`: invalid type: null, expected the choices "
     "of what an export removes (an object)"},
    {"contact sheet photo with an extra key", "generate_contact_sheet",
     R"({"photos":[{"id":1,"captionLines":[],"columns":[],"filename":"a.jpg"}],"columnHeaders":[],"format":"x","pageOrientation":"x","theme":"x","destPath":"/nonexistent/s.pdf"})",
     nullptr},
    {"record list that is not a list", "rename_photos", R"({"renames":{"photoId":1,"newFilename":"a.jpg"}})",
     "invalid args `renames` for command `rename_photos`: invalid type: map, expected a sequence"},
    {"record list given again: the last stands", "rename_photos",
     R"({"renames":[{"photoId":1,"newFilename":7}],"renames":[]})", nullptr},
    {"record list given again, the last one wrong", "rename_photos",
     R"({"renames":[],"renames":[{"photoId":1,"newFilename":7}]})",
     "invalid args `renames` for command `rename_photos`: invalid type: integer `7`, expected a "
     "string"},
    {"record list given again, the last one not a list", "rename_photos",
     R"({"renames":[],"renames":null})",
     "invalid args `renames` for command `rename_photos`: invalid type: null, expected a sequence"},
    {"a wrong record after good ones", "restore_photo_values",
     R"({"photos":[{"photoId":1,"fields":[],"keywords":null},{"photoId":1,"fields":[],"keywords":null},{"photoId":2,"fields":[],"keywords":"k"}]})",
     "invalid args `photos` for command `restore_photo_values`: invalid type: string \"k\", expected a sequence"},
    {"the list's key inside another argument is no list of records", "rename_photos",
     R"({"x":{"renames":[1]},"renames":[]})", nullptr},
    {"a wrong argument before a record list wins", "apply_fields",
     R"({"photoIds":[1.5],"fields":[{"field":"title"}]})",
     "invalid args `photoIds` for command `apply_fields`: invalid type: floating point `1.5`, "
     "expected a signed 64-bit integer"},
    {"a wrong argument after a record list", "generate_contact_sheet",
     R"({"photos":[[1,["a.jpg"],[]]],"columnHeaders":"h","format":"x","pageOrientation":"x","theme":"x","destPath":"/nonexistent/s.pdf"})",
     "invalid args `columnHeaders` for command `generate_contact_sheet`: invalid type: string \"h\", "
     "expected a sequence"},
    {"contact sheet photo as an array", "generate_contact_sheet",
     R"({"photos":[[1,["a.jpg"],[]]],"columnHeaders":[],"format":"x","pageOrientation":"x","theme":"x","destPath":"/nonexistent/s.pdf"})",
     nullptr},
};

// The order shows in rows with two mistakes: {"photoId":"x","field":5} reports only photoId,
// because the command reads it first and the failure ends the call there.
TEST_F(DispatchTest, DecodesArgumentsStrictlyInDeclarationOrder) {
  for (const auto& c : kDecodeCases) {
    SCOPED_TRACE(c.what);
    std::string envelope = call(c.name, c.args);
    if (c.error != nullptr) {
      // Comparing the whole envelope also excludes any extra key or text around the message.
      EXPECT_EQ(envelope, err_envelope(c.error));
    } else {
      // Passing here means only that decoding succeeded. The command may still answer with an
      // error of its own, for instance for an id that doesn't exist.
      EXPECT_THAT(envelope, Not(HasSubstr("invalid args")));
    }
  }
}

// Long text sent where it doesn't belong is shown by its first 200 characters, never whole.
TEST_F(DispatchTest, LongTextIsEchoedCut) {
  const std::string accented = "\xC3\xA9";  // two bytes: the cut falls between characters
  // Two shapes of long text: a megabyte of one-byte characters, and 1000 two-byte characters (2000
  // bytes), where a cut at a careless byte offset would split one.
  for (const std::string& text : {std::string(1 << 20, 'x'), [&] {
         std::string t;
         for (int i = 0; i < 1000; ++i) t += accented;
         return t;
       }()}) {
    const std::string error = error_of("discard_photo", nlohmann::json{{"photoId", text}}.dump());
    // size() counts bytes, so the limit covers the message around the echoed text as well.
    EXPECT_LT(error.size(), 400u);
    // The ellipsis marks the cut, and the closing quote and the expected type still follow it:
    // only the echoed value is shortened, not the explanation.
    EXPECT_THAT(error, HasSubstr("…\", expected a signed 64-bit integer"));
    // Half of a two-byte character left at the cut would make the message invalid UTF-8.
    EXPECT_TRUE(is_valid_utf8(error));
    // Here the long text is a string where a string belongs, unlike the photoId above, so it tests
    // a different message than the one about a wrong type.
    const std::string field_error =
        error_of("edit_photo_field", nlohmann::json{{"photoId", 1}, {"field", text}, {"value", "x"}}.dump());
    // The failure output is cut as well, so that a megabyte of text doesn't end up in the test
    // log.
    EXPECT_LT(field_error.size(), 400u) << field_error.substr(0, 400);
  }
}

// The string values of `value`, by where they are.
void string_leaves(const nlohmann::json& value, const nlohmann::json::json_pointer& at,
                   std::vector<nlohmann::json::json_pointer>& out) {
  // Walks the value depth first and collects a pointer to each string. Keys are not collected, and
  // numbers, booleans and null end the walk without a result. For
  // {"photoIds":[99],"keywords":["a"]} the result is the single pointer /keywords/0.
  if (value.is_string()) {
    out.push_back(at);
  } else if (value.is_object()) {
    // The / operator builds a new pointer, so siblings all start from the same unchanged parent.
    for (const auto& [key, item] : value.items()) string_leaves(item, at / key, out);
  } else if (value.is_array()) {
    for (size_t i = 0; i < value.size(); ++i) string_leaves(value[i], at / i, out);
  }
}

// Arguments beyond kCommands' that reach the other texts a command takes.
const std::pair<const char*, const char*> kMoreTexts[] = {
    {"set_default_metadata", R"({"copyright":"(c) A","artist":null})"},
    {"set_keywords_for_photos", R"({"photoIds":[99],"keywords":["a","b"]})"},
    {"restore_photo_values",
     R"({"photos":[{"photoId":99,"fields":[{"field":"title","value":"t"}],"keywords":["k"]}]})"},
    {"generate_contact_sheet",
     R"({"photos":[[99,["a"],["b"]]],"columnHeaders":["h"],"format":"classic","pageOrientation":"portrait","theme":"light","destPath":"/nonexistent/s.pdf"})"},
};

// Every text of every command, a record's or a list's included, holding a NUL is refused before
// the command runs, naming its argument: the rest of the text would otherwise be cut off
// wherever it went (a path, a tag value, a query).
TEST_F(DispatchTest, ANulInAnyTextOfAnyCommandIsRefusedNamingItsArgument) {
  // A command may appear twice, once from each list. The second list is needed where kCommands
  // sends no text: set_keywords_for_photos has an empty keyword list there and would otherwise
  // never be tested with a NUL.
  std::vector<std::pair<std::string, std::string>> calls;
  for (const CommandCase& c : kCommands) calls.emplace_back(c.name, c.args);
  for (const auto& [name, args] : kMoreTexts) calls.emplace_back(name, args);
  // A set, so that a command with several texts or with two rows counts once.
  std::set<std::string> with_text;
  for (const auto& [name, args_text] : calls) {
    const nlohmann::json args = nlohmann::json::parse(args_text);
    std::vector<nlohmann::json::json_pointer> leaves;
    string_leaves(args, nlohmann::json::json_pointer(), leaves);
    for (const auto& leaf : leaves) {
      SCOPED_TRACE(name + " " + leaf.to_string());
      // A fresh copy for each text, so that exactly one of them holds a NUL and the message can be
      // tied to its argument.
      nlohmann::json sent = args;
      // The length of 7 is needed because a string built from the bare literal would end at its
      // first byte and add nothing. dump() writes the NUL as an escape, so the arguments remain
      // valid JSON and the refusal comes from the decoded text.
      sent[leaf] = sent[leaf].get<std::string>() + std::string("\0/../zz", 7);
      // Takes the first step of the pointer, since errors name the argument and not the place
      // inside it. For /photos/0/fields/0/value the next slash is at 7, so 6 characters from
      // position 1 give "photos". For /path there is no second slash; the length is then huge and
      // substr stops at the end, giving "path".
      const std::string key = leaf.to_string().substr(1, leaf.to_string().find('/', 1) - 1);
      EXPECT_EQ(error_of(name, sent.dump()), "invalid args `" + key + "` for command `" + name +
                                                 "`: invalid value: " + kTextHoldsNul);
      with_text.insert(name);
    }
  }
  // The walk covers the whole table; 27 of its commands take text.
  for (const CommandSpec& spec : command_table()) {
    // A command added to the table without a row in either list fails here, so it can't escape the
    // walk unnoticed.
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const auto& c) { return c.first == spec.name; }))
        << spec.name;
  }
  // Guards the walk itself: if a row lost its texts, the loop above would skip that command
  // silently. The number has to change when a command that takes text is added or removed.
  EXPECT_EQ(with_text.size(), 27u);
}

// The road of the first report: an export into an existing folder with a NUL after its name, and
// a text file named the same way, write nothing and answer at once.
TEST_F(DispatchTest, ANulInADestinationWritesNothing) {
  // The folder has to exist: a path cut at the NUL would name it, and files written through that
  // path would then be found by the check at the end.
  const fs::path dest = home_.path() / "dest";
  fs::create_directories(dest);
  const nlohmann::json strip = {{"gps", false}, {"serialNumbers", false}, {"makerNotes", false},
                                {"keywordsAndCredit", false}, {"everything", false}};
  // The 4 bytes added are the NUL and "/zz". Only the start of the message is compared, as the
  // test above already checks its full wording.
  EXPECT_THAT(error_of("export_photos", nlohmann::json{{"photoIds", {1}},
                                                       {"destDir", dest.string() + std::string("\0/zz", 4)},
                                                       {"strip", strip}}.dump()),
              ::testing::StartsWith("invalid args `destDir` for command `export_photos`: "));
  // Cut at the NUL, this path would be a.csv inside the folder, a name that could be written
  // without trouble.
  EXPECT_THAT(error_of("write_text_file", nlohmann::json{{"path", (dest / "a.csv").string() + std::string("\0.txt", 5)},
                                                         {"content", "x"}}.dump()),
              ::testing::StartsWith("invalid args `path` for command `write_text_file`: "));
  EXPECT_TRUE(fs::is_empty(dest));
}

// The message names the command but no argument, because the text fails as a whole before a key
// can be looked up. Compare "[1]" in kDecodeCases, which parses and is reported as a missing
// folderId.
TEST_F(DispatchTest, ArgumentsThatAreNotJsonAreRefused) {
  EXPECT_EQ(error_of("remove_folder", "{folderId"),
            "invalid args for command `remove_folder`: the arguments are not JSON");
}


// Calls a command spec directly, as the dispatcher would for a known name, and waits for its
// one answer.
std::string run_spec(const CommandSpec& spec, const CommandEnv& env, TaskRuntime& runtime) {
  // The promise is shared with the reply, so it still exists if the answer comes after this
  // function has given up waiting.
  auto answer = std::make_shared<std::promise<std::string>>();
  auto future = answer->get_future();
  // Skips find_command, which lets a test run a spec that isn't in the table, while the choice by
  // kind and the handling of exceptions stay the real ones.
  run_command_spec(spec,
                   CommandCall{std::string(spec.name), "{}", "main",
                               CallReply([answer](std::string e) { answer->set_value(std::move(e)); })},
                   env, runtime);
  // "unanswered" is not JSON, so a caller that parses the result fails instead of taking it for an
  // envelope.
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return "unanswered";
  return future.get();
}

// A body for a CommandSpec that throws from inside the callback given to the catalog's with, so
// the exception leaves while the lock is held. Each instantiation is a plain function with the
// signature that run expects, so its address can go straight into kFaults.
template <typename Throw>
CommandAnswer throw_inside_catalog_lock(CommandInput& input) {
  // The return only gives the callback a value of its declared type; with the four types below the
  // throw comes first.
  return input.get(in::Catalog{}).db.with([](Db&) -> CommandAnswer { Throw{}(); return nullptr; });
}

// Four types, one per kind of fault. The first three derive from std::exception and are answered
// with their what(); none of them is an Error, which run_command catches first.
struct ThrowBadAlloc { void operator()() { throw std::bad_alloc(); } };
struct ThrowSystemError {
  void operator()() { throw std::system_error(std::make_error_code(std::errc::no_space_on_device)); }
};
// The text ends inside an object, so the library itself throws its parse error.
struct ThrowJsonError {
  void operator()() { nlohmann::json parsed = nlohmann::json::parse("{"); }
};
// An int has no what() and only the catch-all can take it, hence the fixed text "unknown
// exception" in the answer.
struct ThrowInt { void operator()() { throw 7; } };

// One fault with the body that raises it and the answer it must lead to.
struct FaultCase {
  const char* what;
  CommandAnswer (*run)(CommandInput&);
  // A prefix because the rest comes from the system or the JSON library, such as the full error
  // text or the position of the parse error.
  const char* prefix;  // the answer's message starts with it
};

// googletest finds this through the argument's namespace, so it has to stay beside FaultCase.
// Without it, a failing case would be printed as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }

const FaultCase kFaults[] = {
    {"out of memory", throw_inside_catalog_lock<ThrowBadAlloc>, "internal error: std::bad_alloc"},
    {"system error", throw_inside_catalog_lock<ThrowSystemError>, "internal error: No space left"},
    {"JSON library error", throw_inside_catalog_lock<ThrowJsonError>,
     "internal error: [json.exception.parse_error"},
    {"not an exception", throw_inside_catalog_lock<ThrowInt>, "internal error: unknown exception"},
};

// A fault inside a command (anything but an Error) fails that call with one message; the
// process lives, the catalog lock held at the throw is poisoned for every later command, and
// commands that do not use it still work. Both kinds of command, each case on a fresh catalog.
class DispatchFaultTest : public testing::BridgeTest,
                          public ::testing::WithParamInterface<std::tuple<CommandKind, FaultCase>> {};

// Runs in two steps: the faulty command must be answered with its message, then later calls on the
// same state show what still works. For the task kind the exception is caught on the worker
// thread, for the other on this one.
TEST_P(DispatchFaultTest, FailsTheCallPoisonsItsLockAndTheApplicationGoesOn) {
  auto [kind, fault] = GetParam();
  CommandSpec spec{"faulty_command", kind, fault.run};
  // The environment uses the fixture's own state, so the lock poisoned here is the one that the
  // calls below meet.
  auto envelope = nlohmann::json::parse(run_spec(spec, CommandEnv{shell_, state_}, runtime_));
  ASSERT_TRUE(envelope.contains("err")) << envelope.dump();
  EXPECT_THAT(envelope["err"].get<std::string>(), ::testing::StartsWith(fault.prefix));
  // Two different commands that use the catalog, to show that the damage belongs to the lock and
  // not to the command that threw.
  EXPECT_EQ(error_of("get_catalog"), "poisoned lock: another task failed inside");
  EXPECT_EQ(error_of("get_default_metadata"), "poisoned lock: another task failed inside");
  std::string path = home_.path() / "after.csv";
  // Writes a file without needing the catalog, so it must still succeed; its ok value is null.
  EXPECT_TRUE(value_of("write_text_file", nlohmann::json{{"path", path}, {"content", "a"}}.dump())
                  .is_null());
}

// Two kinds times four faults give eight tests.
INSTANTIATE_TEST_SUITE_P(Faults, DispatchFaultTest,
                         ::testing::Combine(::testing::Values(CommandKind::kAtOnce, CommandKind::kTask),
                                            ::testing::ValuesIn(kFaults)),
                         [](const auto& info) {
                           std::string name = std::get<1>(info.param).what;
                           // Test names may hold only letters, digits and underscores, so a new
                           // fault's description should contain nothing else but spaces. "out of
                           // memory" as a task becomes out_of_memory_task.
                           for (char& ch : name) if (ch == ' ') ch = '_';
                           // The suffix keeps the names unique, since each fault appears once per
                           // kind.
                           return name + (std::get<0>(info.param) == CommandKind::kTask ? "_task" : "_at_once");
                         });
}  // namespace
}  // namespace phorvex
