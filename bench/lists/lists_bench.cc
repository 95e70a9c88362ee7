// Long id lists through the page bridge: each command taking ids is sent a list of 1,000,000 ids
// over a catalog of N photos (2,000 by default) on the command thread, as the page would, and an
// edit_photo_field is sent 50 ms later. Lists of a million distinct ids are longer than the
// catalog (refused at once); lists cycling over the catalog's photos are done; the keyword set
// reorder also runs over a set that really holds a million items. The reference in the same run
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

  std::future<std::string> send(const std::string& name, std::string args) {
    auto answer = std::make_shared<std::promise<std::string>>();
    auto future = answer->get_future();
    commands_.post([this, name, args = std::move(args), answer]() mutable {
      bridge_.handle(PageCall{"main", name, std::move(args),
                              [answer](std::string text) { answer->set_value(std::move(text)); }});
    });
    return future;
  }

 private:
  PageBridge& bridge_;
  CommandThread& commands_;
};

}  // namespace

int main(int argc, char** argv) {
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
  };
  std::printf("photos: %ld, ids per list: %ld\n", photos, kIds);
  std::printf("%-26s %-24s %10s %10s %10s %7s  answer\n", "command", "list", "answer ms",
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
    std::future<std::string> answer = sender.send(c.command, c.args);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto edit_start = Clock::now();
    std::future<std::string> edit =
        sender.send("edit_photo_field", R"({"photoId":1,"field":"title","value":"Meanwhile"})");
    const std::string text = answer.get();
    const double answer_ms = ms_since(start);
    const std::string edited = edit.get();
    const double edit_ms = ms_since(edit_start);
    worst = std::max(worst, answer_ms);
    worst_edit = std::max(worst_edit, edit_ms);
    std::printf("%-26s %-24s %10.1f %10.1f %10.1f %7.2f  %.70s%s\n", c.command, c.what, answer_ms,
                edit_ms, decode, answer_ms / decode, text.c_str(),
                edited.rfind("{\"ok\"", 0) == 0 ? "" : "  (edit failed)");
  }
  std::printf("slowest answer %.1f ms (target < 2000), slowest edit meanwhile %.1f ms (target < 1000)\n",
              worst, worst_edit);
  runtime.shutdown();
  fs::remove_all(home);
  return 0;
}
