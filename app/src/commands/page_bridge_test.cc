/*
 * Sends page calls through the bridge under chosen window labels and checks the envelope that
 * comes back. The test shell takes dialog answers queued beforehand and logs what it was asked to
 * do. Refusals of addresses are therefore checked twice, by the error text and by the absence of a
 * log entry, since an error alone would not show that the shell was left untouched. The tests
 * cover who may call a facility, how arguments are decoded, what dialogs answer and how long a
 * command waits for a locked catalog.
 */
#include "app/src/commands/page_bridge.h"

#include <gmock/gmock.h>

#include "tests/bridge_test_support.h"

namespace phorvex {
namespace {

using ::testing::Contains;
using ::testing::Not;

class PageBridgeTest : public testing::BridgeTest {};

TEST_F(PageBridgeTest, AnswersTheVersionAndTheCallingWindowsLabel) {
  EXPECT_EQ(value_of("shell:app.version"), "0.1.32");
  EXPECT_EQ(value_of("shell:window.label", "{}", "main"), "main");
  EXPECT_EQ(value_of("shell:window.label", "{}", "inspector"), "inspector");
}

// A facility that reads no argument never parses what it was sent; one that reads them does.
TEST_F(PageBridgeTest, AFacilityParsesItsArgumentsOnlyWhenItReadsOne) {
  // An object whose value opens 1,048,576 lists and closes none, so any attempt to parse it must
  // fail.
  const std::string not_json = "{\"title\":" + std::string(1 << 20, '[');
  EXPECT_EQ(value_of("shell:app.version", not_json), "0.1.32");
  EXPECT_EQ(value_of("shell:window.label", not_json, "main"), "main");
  EXPECT_EQ(error_of("shell:dialog.message", not_json), "invalid args: the arguments are not JSON");
}

// The capability is checked against the label the shell knows; arguments cannot claim one.
TEST_F(PageBridgeTest, RefusesEveryFacilityToAWindowOutsideTheCapability) {
  // Each facility comes with arguments it could work with, so that the refusal can only come from
  // the label. The arguments of "shell:window.label" even claim "main", which must not help.
  const char* facilities[][2] = {
      {"shell:app.version", "{}"},
      {"shell:window.label", R"({"label":"main"})"},
      {"shell:dialog.open", "{}"},
      {"shell:dialog.save", "{}"},
      {"shell:dialog.message", R"({"message":"hi","confirm":true})"},
      {"shell:opener.open_url", R"({"url":"https://example.org/"})"},
      {"shell:opener.open_path", R"({"path":"/tmp/a.jpg","with":"viewer"})"},
      {"shell:opener.reveal", R"({"path":"/tmp/a.jpg"})"},
  };
  for (const auto& f : facilities) {
    // "Main" and "main " show that a label has to match exactly, in letter case and in spaces, and
    // the empty label is refused like any other.
    for (const char* label : {"settings", "", "Main", "main "}) {
      EXPECT_EQ(error_of(f[0], f[1], label),
                std::string("Window \"") + label + "\" is not allowed to call " + f[0]);
    }
  }
  EXPECT_THAT(shell_.log(), Not(Contains("open_url https://example.org/")));
}

TEST_F(PageBridgeTest, OpensOnlyMailTelephoneAndWebAddresses) {
  for (const char* url : {"https://example.org/help", "http://example.org/", "mailto:a@example.org",
                          "tel:+123"}) {
    // Called from the "inspector" window, which has the capability as well as "main".
    EXPECT_EQ(value_of("shell:opener.open_url", nlohmann::json{{"url", url}}.dump(), "inspector"),
              nullptr);
    EXPECT_THAT(shell_.log(), Contains(std::string("open_url ") + url));
  }
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/",
                          "HTTPS://example.org/", " https://example.org/", "smb://host/share"}) {
    EXPECT_EQ(error_of("shell:opener.open_url", nlohmann::json{{"url", url}}.dump()),
              std::string("Not allowed to open ") + url +
                  ": only mailto:, tel:, http:// and https:// addresses can be opened");
    EXPECT_THAT(shell_.log(), Not(Contains(std::string("open_url ") + url)));
  }
}

TEST_F(PageBridgeTest, AMailLinkThatAttachesAFileIsRefused) {
  // The scheme is an allowed one, so here the `attach` parameter alone decides, and the refusal
  // has its own sentence.
  const std::string url = "mailto:a@example.org?subject=Hi&attach=/home/u/.ssh/id_rsa";
  EXPECT_EQ(error_of("shell:opener.open_url", nlohmann::json{{"url", url}}.dump()),
            "Not allowed to open " + url + ": a mail link can't attach files");
  EXPECT_THAT(shell_.log(), Not(Contains("open_url " + url)));
}

TEST_F(PageBridgeTest, OpensPathsWithANamedApplicationAndRevealsThem) {
  EXPECT_EQ(value_of("shell:opener.open_path", R"({"path":"/p/a.jpg","with":"/apps/viewer"})"), nullptr);
  EXPECT_EQ(value_of("shell:opener.reveal", R"({"path":"/p/a.jpg"})"), nullptr);
  EXPECT_THAT(shell_.log(), Contains("open_path_with /p/a.jpg /apps/viewer"));
  EXPECT_THAT(shell_.log(), Contains("reveal_path /p/a.jpg"));
  EXPECT_EQ(error_of("shell:opener.reveal", "{}"),
            "invalid args `path` for command `shell:opener.reveal`: command shell:opener.reveal "
            "missing required key path");
}

TEST_F(PageBridgeTest, AnswersDialogsFromTheShell) {
  // With `multiple` the answer is a list; without it, as for the folder below, the one path is
  // answered as a plain string.
  shell_.queue_dialog_answer(std::vector<std::string>{"/p/one", "/p/two"});
  EXPECT_EQ(value_of("shell:dialog.open", R"({"multiple":true,"filters":[{"name":"GPX","extensions":["gpx"]}]})"),
            nlohmann::ordered_json::array({"/p/one", "/p/two"}));
  shell_.queue_dialog_answer(std::vector<std::string>{"/p/folder"});
  EXPECT_EQ(value_of("shell:dialog.open", R"({"directory":true,"title":"Import"})"), "/p/folder");
  EXPECT_EQ(value_of("shell:dialog.open", "{}"), nullptr);  // nothing queued: cancelled
  shell_.queue_dialog_answer(std::vector<std::string>{"/p/out.csv"});
  EXPECT_EQ(value_of("shell:dialog.save", R"({"defaultPath":"photos.csv"})"), "/p/out.csv");
  EXPECT_EQ(value_of("shell:dialog.save", "{}"), nullptr);
}

// A path whose bytes aren't UTF-8 is named as such wherever it meets the page: in a dialog's
// answer (the page could not hold it), and in arguments that carry its raw bytes or, after a trip
// through the page's strings, an unpaired surrogate.
TEST_F(PageBridgeTest, APathThatIsNotUtf8IsNamedAsSuch) {
  // One call and what must come of it. `what` only labels a failure; `dialog` is filled for cases
  // where the bad bytes come from the user's choice instead of the arguments.
  struct Case {
    const char* what;
    const char* name;
    std::string args;
    std::optional<std::vector<std::string>> dialog;  // queued answer of a file dialog
    const char* error;                               // nullptr: decoded
  };
  const Case cases[] = {
      {"folder chosen in the open dialog", "shell:dialog.open", R"({"directory":true})",
       std::vector<std::string>{"/p/caf\xE9"}, "the path is not valid UTF-8"},
      {"one of several files chosen", "shell:dialog.open", R"({"multiple":true})",
       std::vector<std::string>{"/p/a.gpx", "/p/\xFF.gpx"}, "the path is not valid UTF-8"},
      {"file named in the save dialog", "shell:dialog.save", "{}",
       std::vector<std::string>{"/p/caf\xE9.csv"}, "the path is not valid UTF-8"},
      {"raw bytes in a command's path", "import_folder", "{\"path\":\"/p/caf\xE9\"}", std::nullopt,
       "invalid args for command `import_folder`: the argument `path` is not valid UTF-8"},
      {"raw bytes in a title", "edit_photo_field",
       "{\"photoId\":1,\"field\":\"title\",\"value\":\"Caf\xE9\"}", std::nullopt,
       "invalid args for command `edit_photo_field`: the argument `value` is not valid UTF-8"},
      {"raw bytes inside a record of a list", "rename_photos",
       "{\"renames\":[{\"photoId\":1,\"newFilename\":\"\xFF.jpg\"}]}", std::nullopt,
       "invalid args for command `rename_photos`: the argument `renames` is not valid UTF-8"},
      {"raw bytes in an argument's name", "edit_photo_field", "{\"photoId\":1,\"fi\xE9ld\":\"x\"}",
       std::nullopt, "invalid args for command `edit_photo_field`: an argument's name is not valid UTF-8"},
      {"a lone surrogate in a command's path", "import_folder", R"({"path":"/p/caf\udce9"})",
       std::nullopt, "invalid args for command `import_folder`: the argument `path` is not valid UTF-8"},
      {"a high surrogate without its pair", "import_folder", R"({"path":"/p/\ud83d.jpg"})",
       std::nullopt, "invalid args for command `import_folder`: the argument `path` is not valid UTF-8"},
      {"raw bytes in a facility's path", "shell:opener.reveal", "{\"path\":\"/p/\xE9.jpg\"}",
       std::nullopt, "invalid args: the argument `path` is not valid UTF-8"},
      {"text that is not JSON", "import_folder", R"({"path":)", std::nullopt,
       "invalid args for command `import_folder`: the arguments are not JSON"},
      {"not JSON after an escaped backslash", "import_folder", R"({"path":"\\udce9)", std::nullopt,
       "invalid args for command `import_folder`: the arguments are not JSON"},
      {"a record list that is not JSON past its records", "rename_photos",
       R"({"renames":[{"photoId":1,"newFilename":"a.jpg"}],)", std::nullopt,
       "invalid args for command `rename_photos`: the arguments are not JSON"},
      {"raw bytes after a record list", "rename_photos",
       "{\"renames\":[],\"x\":\"\xFF\"}", std::nullopt,
       "invalid args for command `rename_photos`: the argument `x` is not valid UTF-8"},
      {"a whole surrogate pair", "add_keyword_set_item", R"({"setId":1,"keyword":"\ud83d\ude00"})",
       std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Queued only when present: a queued null is itself an answer, namely Cancel, and would be
    // left for a later dialog.
    if (c.dialog) shell_.queue_dialog_answer(c.dialog);
    if (c.error) {
      EXPECT_EQ(error_of(c.name, c.args), c.error);
    } else {
      // No keyword set is made in this test, so the command may well answer with an error of its
      // own. Only the decoding of its arguments is checked.
      EXPECT_THAT(call(c.name, c.args), Not(::testing::HasSubstr("invalid args")));
    }
  }
}

// The page's alert and confirm: a message answers true once shown, a confirmation the queued
// answer (a queued value is OK, a queued null Cancel, nothing queued Cancel).
TEST_F(PageBridgeTest, MessageAndConfirmationDialogsAnswerFromTheShell) {
  EXPECT_EQ(value_of("shell:dialog.message", R"({"message":"Saved."})"), true);
  // An empty list is still a value, so it counts as OK; only a null or an empty queue means
  // Cancel.
  shell_.queue_dialog_answer(std::vector<std::string>{});
  EXPECT_EQ(value_of("shell:dialog.message", R"({"message":"Delete?","confirm":true})", "inspector"),
            true);
  shell_.queue_dialog_answer(std::nullopt);
  EXPECT_EQ(value_of("shell:dialog.message", R"({"message":"Delete?","confirm":true})"), false);
  // The queued null was used up by the call before, so this one finds nothing queued and is
  // cancelled too.
  EXPECT_EQ(value_of("shell:dialog.message", R"({"message":"Again?","confirm":true})"), false);
  EXPECT_THAT(shell_.log(), Contains("message_dialog : Saved."));
  EXPECT_THAT(shell_.log(), Contains("confirm_dialog : Again?"));
  EXPECT_EQ(error_of("shell:dialog.message", R"({"message":5})"),
            "invalid args `message` for command `shell:dialog.message`: invalid type: integer `5`, "
            "expected a string");
}

TEST_F(PageBridgeTest, AnUnknownFacilityIsNotFound) {
  // The shell prefix sends the call to the facility handler, which has to answer names it doesn't
  // know itself.
  EXPECT_EQ(error_of("shell:fs.read_file", R"({"path":"/etc/passwd"})"),
            "Command shell:fs.read_file not found");
}

TEST_F(PageBridgeTest, CommandsNeedNoPermission) {
  // The label has no capability, yet the answer is the command's own complaint about the blank
  // keyword, which shows that the command ran.
  EXPECT_EQ(error_of("add_keyword_set_item", R"({"setId":1,"keyword":" "})", "some-window"),
            "Keyword can't be empty");
}

// A catalog another program holds locked: a command waits from when the page sent it, so one whose
// turn came long after it was sent (behind others waiting on the same lock) answers at once.
TEST_F(PageBridgeTest, ALockedCatalogIsWaitedForFromWhenTheCallWasSent) {
  // The open connection is asked for its file, so that the second connection locks the same
  // catalog. The name is copied while the lock is held.
  const std::string file =
      catalog().db.with([](Db& db) { return std::string(sqlite3_db_filename(db.handle(), "main")); });
  Db other = Db::open(file);
  // Takes the lock at once and keeps it until the ROLLBACK below, so the edit cannot write
  // meanwhile.
  other.execute_batch("BEGIN EXCLUSIVE");
  // Ten minutes, in milliseconds: long enough that a wait counted from the command's turn would be
  // plain to see.
  catalog().db.with([](Db& db) { db.set_busy_timeout(10 * 60 * 1000); });
  auto answer = std::make_shared<std::promise<std::string>>();
  std::future<std::string> envelope = answer->get_future();
  PageCall call{"main", "edit_photo_field", R"({"photoId":1,"field":"title","value":"x"})",
                [answer](std::string text) { answer->set_value(std::move(text)); }};
  // Sent eleven minutes ago against a timeout of ten, so nothing is left of the wait and the
  // command has to give up at once.
  call.sent = std::chrono::steady_clock::now() - std::chrono::minutes(11);
  bridge_.handle(std::move(call));
  ASSERT_EQ(envelope.wait_for(std::chrono::minutes(2)), std::future_status::ready);
  EXPECT_THAT(envelope.get(), ::testing::HasSubstr("the catalog is in use by another program"));
  other.execute_batch("ROLLBACK");
  // Set back to five seconds, so that later use of this connection doesn't wait ten minutes for a
  // lock.
  catalog().db.with([](Db& db) { db.set_busy_timeout(5000); });
}

}  // namespace
}  // namespace phorvex
