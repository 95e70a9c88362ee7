// Long id and record lists through the page bridge: each command taking ids is sent a list of
// 1,000,000 ids over a catalog of N photos (2,000 by default) on the command thread, as the page
// would, and an edit_photo_field is sent 50 ms later. Lists of a million distinct ids are longer
// than the catalog (refused at once); lists cycling over the catalog's photos are done; the
// keyword set reorder also runs over a set that really holds a million items. The record lists
// go the same way: a million renames, restore records and contact sheet photos, distinct or
// cycling over 100 photos (200,000 restore records; a sheet draws each photo once), and keyword
// lists of 100,000 (refused) and 1,000 keywords. The reference in the same run
// is the decoding of the same argument text alone (what any answer must at least spend).
//
//   ./build/bench_lists [photos]
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/platform/fake_shell.h"
#include "app/platform/task_runtime.h"
#include "app/src/commands/page_bridge.h"
#include "app/src/startup/setup_app.h"
#include "tests/server/command_thread.h"

namespace fs = std::filesystem;
using namespace phorvex;
using Clock = std::chrono::steady_clock;

namespace {

constexpr long kIds = 1000000;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string seed_sql(long photos) {
  const std::string n = std::to_string(photos);
  const std::string ids = std::to_string(kIds);
  return "BEGIN;"
         "INSERT INTO folders (id, path, name) VALUES (1, '/bench/Shoot', 'Shoot');"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + ") "
         "INSERT INTO photos (id, folder_id, path, filename, extension, imported_at, title) "
         "SELECT i, 1, '/bench/Shoot/IMG_' || i || '.JPG', 'IMG_' || i || '.JPG', 'JPG', 0, 'T' "
         "FROM n;"
         "INSERT INTO keyword_sets (id, name, position) VALUES (1, 'Small', 0), (2, 'Huge', 1);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + ") "
         "INSERT INTO keyword_set_items (id, set_id, keyword, position) "
         "SELECT i, 1, 'k' || i, i - 1 FROM n;"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + ids + ") "
         "INSERT INTO keyword_set_items (id, set_id, keyword, position) "
         "SELECT 10000000 + i, 2, 'h' || i, i - 1 FROM n;"
         "COMMIT;";
}

// `count` JSON records, the i-th made by `record` from its photo id (1 + i, or cycling over the
// first `cycle` photos).
template <typename F>
std::string record_list(long count, long cycle, F&& record) {
  std::string text = "[";
  for (long i = 0; i < count; ++i) {
    text += record(1 + (cycle ? i % cycle : i), i);
    if (i + 1 < count) text += ',';
  }
  return text + "]";
}

std::string keyword_list(long count) {
  std::string text = "[";
  for (long i = 0; i < count; ++i) text += "\"kw" + std::to_string(i) + (i + 1 < count ? "\"," : "\"");
  return text + "]";
}

std::string id_list(long first, long count, long cycle, bool reversed) {
  std::string text = "[";
  for (long i = 0; i < count; ++i) {
    const long k = reversed ? count - 1 - i : i;
    text += std::to_string(first + (cycle ? k % cycle : k));
    if (i + 1 < count) text += ',';
  }
  return text + "]";
}

struct Case {
  const char* what;
  const char* command;
  std::string args;
};

class Sender {
 public:
  Sender(PageBridge& bridge, CommandThread& commands) : bridge_(bridge), commands_(commands) {}

  // An answer and when it came.
  struct Answer {
    std::string text;
    Clock::time_point at;
  };

  std::future<Answer> send(const std::string& name, std::string args) {
    auto answer = std::make_shared<std::promise<Answer>>();
    auto future = answer->get_future();
    commands_.post([this, name, args = std::move(args), answer]() mutable {
      bridge_.handle(PageCall{"main", name, std::move(args), [answer](std::string text) {
                                answer->set_value(Answer{std::move(text), Clock::now()});
                              }});
    });
    return future;
  }

 private:
  PageBridge& bridge_;
  CommandThread& commands_;
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each row as it is measured
  const long photos = argc > 1 ? std::atol(argv[1]) : 2000;
  const fs::path home = fs::temp_directory_path() / ("phorvex-bench-lists-" + std::to_string(getpid()));
  fs::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_RUNTIME_DIR");
  FakeShell shell;
  AppState state;
  setup_app(shell, state);
  state.require_catalog().db.with([&](Db& db) { db.execute_batch(seed_sql(photos)); });
  TaskRuntime runtime(2);
  PageBridge bridge(shell, state, runtime);
  CommandThread commands;
  Sender sender(bridge, commands);

  const std::string distinct = id_list(1, kIds, 0, false);
  const std::string cycling = id_list(1, kIds, photos, false);
  const std::string huge_set = id_list(10000001, kIds, 0, true);
  auto rename = [](long id, long i) {
    return R"({"photoId":)" + std::to_string(id) + R"(,"newFilename":"R_)" + std::to_string(i) + R"(.JPG"})";
  };
  auto remembered = [](long id, long) {
    return R"({"photoId":)" + std::to_string(id) + R"(,"fields":[{"field":"title","value":"T"}],"keywords":null})";
  };
  auto sheet_photo = [](long id, long) {
    return R"({"id":)" + std::to_string(id) + R"(,"captionLines":["IMG_)" + std::to_string(id) + R"(.JPG","T"],"columns":[]})";
  };
  const std::string sheet_tail = R"(,"columnHeaders":[],"format":"classic","pageOrientation":"portrait","theme":"light","destPath":")" +
                                 (home / "sheet.pdf").string() + R"("})";
  const std::string hundred = id_list(1, 100, 0, false);
  const Case cases[] = {
      {"distinct, refused", "save_photos", R"({"photoIds":)" + distinct + "}"},
      {"distinct, refused", "apply_fields",
       R"({"photoIds":)" + distinct + R"(,"fields":[{"field":"title","value":"Lake"}]})"},
      {"distinct, refused", "batch_edit_field",
       R"({"photoIds":)" + distinct + R"(,"field":"rating","value":"3"})"},
      {"distinct, refused", "reorder_keyword_set_items", R"({"setId":1,"itemIds":)" + distinct + "}"},
      {"distinct, refused", "trash_photos", R"({"photoIds":)" + distinct + "}"},
      {"cycling over the photos", "apply_fields",
       R"({"photoIds":)" + cycling + R"(,"fields":[{"field":"title","value":"Lake"}]})"},
      {"cycling over the photos", "batch_edit_field",
       R"({"photoIds":)" + cycling + R"(,"field":"rating","value":"3"})"},
      {"a set of 1,000,000 items", "reorder_keyword_set_items",
       R"({"setId":2,"itemIds":)" + huge_set + "}"},
      {"distinct, refused", "rename_photos", R"({"renames":)" + record_list(kIds, 0, rename) + "}"},
      {"cycling over 100 photos", "rename_photos", R"({"renames":)" + record_list(kIds, 100, rename) + "}"},
      {"distinct, refused", "restore_photo_values", R"({"photos":)" + record_list(kIds, 0, remembered) + "}"},
      {"200,000 over 100 photos", "restore_photo_values",
       R"({"photos":)" + record_list(200000, 100, remembered) + "}"},
      {"distinct, refused", "generate_contact_sheet",
       R"({"photos":)" + record_list(kIds, 0, sheet_photo) + sheet_tail},
      {"cycling over 100 photos", "generate_contact_sheet",
       R"({"photos":)" + record_list(kIds, 100, sheet_photo) + sheet_tail},
      {"100,000 keywords, refused", "add_keywords_to_photos",
       R"({"photoIds":)" + hundred + R"(,"keywords":)" + keyword_list(100000) + "}"},
      {"1,000 keywords, 100 photos", "add_keywords_to_photos",
       R"({"photoIds":)" + hundred + R"(,"keywords":)" + keyword_list(1000) + "}"},
      {"1,000 keywords, 100 photos", "set_keywords_for_photos",
       R"({"photoIds":)" + hundred + R"(,"keywords":)" + keyword_list(1000) + "}"},
      {"1,000 keywords", "set_photo_keywords",
       R"({"photoId":2,"keywords":)" + keyword_list(1000) + "}"},
  };
  std::printf("photos: %ld, ids per list: %ld\n", photos, kIds);
  std::printf("%-26s %-28s %10s %10s %10s %7s  answer\n", "command", "list", "answer ms",
              "edit ms", "decode ms", "ratio");
  double worst = 0, worst_edit = 0;
  for (const Case& c : cases) {
    // Reference: decoding the argument text alone, best of three.
    double decode = 1e300;
    for (int i = 0; i < 3; ++i) {
      const auto start = Clock::now();
      nlohmann::json parsed = nlohmann::json::parse(c.args);
      decode = std::min(decode, ms_since(start));
    }
    const auto start = Clock::now();
    std::future<Sender::Answer> answer = sender.send(c.command, c.args);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto edit_start = Clock::now();
    std::future<Sender::Answer> edit =
        sender.send("edit_photo_field", R"({"photoId":1,"field":"title","value":"Meanwhile"})");
    const Sender::Answer answered = answer.get();
    const std::string& text = answered.text;
    const double answer_ms = std::chrono::duration<double, std::milli>(answered.at - start).count();
    const Sender::Answer edit_answered = edit.get();
    const std::string& edited = edit_answered.text;
    const double edit_ms = std::chrono::duration<double, std::milli>(edit_answered.at - edit_start).count();
    worst = std::max(worst, answer_ms);
    worst_edit = std::max(worst_edit, edit_ms);
    std::printf("%-26s %-28s %10.1f %10.1f %10.1f %7.2f  %.70s%s\n", c.command, c.what, answer_ms,
                edit_ms, decode, answer_ms / decode, text.c_str(),
                edited.rfind("{\"ok\"", 0) == 0 ? "" : "  (edit failed)");
  }
  std::printf("slowest answer %.1f ms (target < 2000), slowest edit meanwhile %.1f ms (target < 1000)\n",
              worst, worst_edit);
  runtime.shutdown();
  fs::remove_all(home);
  return 0;
}
