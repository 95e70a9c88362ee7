// A kill -9 while photos go to the Trash, or while an undo brings them back: after the next start
// settles what was cut short, every catalog row names a photo file in the library and every photo
// file there has its row. The work runs in a child process (this test program started again for
// one test), killed when a number of files that changes from trial to trial have moved.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/platform/desktop_trash.h"
#include "app/platform/paths.h"
#include "app/src/catalog/catalog_schema.h"
#include "app/src/catalog/catalog_state.h"
#include "app/src/core/program_files.h"
#include "app/src/catalog/trash_journal.h"
#include "app/src/trash/restore_trashed.h"
#include "app/src/trash/settle_trash_moves.h"
#include "app/src/trash/trash_photos.h"
#include "tests/catalog_fixture.h"
#include "tests/test_support.h"

extern char** environ;

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kChildEnv = "PHORVEX_TRASH_KILL_CHILD";
constexpr int kPhotos = 150;

fs::path library() { return paths::home_dir() / "library"; }
fs::path trashed_marker() { return paths::home_dir() / "trashed"; }

size_t count_entries(const fs::path& dir) {
  std::error_code ec;
  size_t n = 0;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

// Photo files of the library (sidecars aside).
std::set<std::string> photo_files() {
  std::set<std::string> files;
  for (const auto& e : fs::directory_iterator(library())) {
    if (e.path().extension() != ".xmp") files.insert(e.path().string());
  }
  return files;
}

std::set<std::string> row_paths(Db& db) {
  std::set<std::string> rows;
  Statement s = db.prepare("SELECT path FROM photos");
  while (s.step()) rows.insert(s.get_text(0));
  return rows;
}

// The child: trashes every photo ("trash"), or trashes them and then undoes it ("undo"), with the
// catalog of the temporary HOME it inherited.
TEST(TrashKillChildProcess, WorksUntilKilled) {
  const char* mode = std::getenv(kChildEnv);
  if (mode == nullptr) GTEST_SKIP() << "runs only inside the kill test";
  CatalogState state(thumbnail_folder(), open_catalog(catalog_file().string()));
  std::vector<int64_t> ids;
  state.db.with([&](Db& db) {
    Statement s = db.prepare("SELECT id FROM photos ORDER BY id");
    while (s.step()) ids.push_back(s.get_int64(0));
  });
  const nlohmann::ordered_json trashed = trash_photos(state, ids);
  if (std::string(mode) == "undo") {
    testing::write_file(trashed_marker(), "");
    restore_trashed(state, trashed["undoToken"].get<uint64_t>());
  }
  ::_exit(0);
}

class TrashKillTest : public ::testing::TestWithParam<const char*> {
 protected:
  // A library of photos, every third with a sidecar, in a catalog file of the temporary HOME.
  void make_library() {
    fs::create_directories(library());
    fs::create_directories(thumbnail_folder());
    Db db = open_catalog(catalog_file().string());
    run_schema(db);
    run_column_migrations(db);
    run_keyword_set_migration(db);
    const int64_t folder = testing::add_folder(db, library().string());
    db.execute_batch("BEGIN");
    for (int i = 0; i < kPhotos; ++i) {
      const fs::path photo = library() / ("IMG_" + std::to_string(i) + ".jpg");
      testing::write_file(photo, "photo " + std::to_string(i));
      if (i % 3 == 0) testing::write_file(library() / ("IMG_" + std::to_string(i) + ".xmp"), "sidecar");
      testing::add_photo(db, folder, photo.string());
    }
    db.execute_batch("COMMIT");
  }

  pid_t start_child(const std::string& mode) {
    ::setenv(kChildEnv, mode.c_str(), 1);
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=TrashKillChildProcess.WorksUntilKilled";
    char* argv[] = {const_cast<char*>(exe.c_str()), filter.data(), nullptr};
    pid_t pid = 0;
    const int err = ::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ);
    ::unsetenv(kChildEnv);
    EXPECT_EQ(err, 0);
    return pid;
  }

  // Waits until `ready` holds or the child ends; answers whether the child still runs.
  static bool wait_until(pid_t child, const std::function<bool()>& ready) {
    const auto deadline = Clock::now() + std::chrono::minutes(2);
    while (Clock::now() < deadline) {
      if (ready()) return true;
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ADD_FAILURE() << "the child neither got there nor ended";
    return true;
  }
};

TEST_P(TrashKillTest, EveryRowKeepsItsFileAndEveryFileItsRow) {
  const std::string mode = GetParam();
  for (int trial = 0; trial < 10; ++trial) {
    // The kill comes after a different number of moved files in each trial.
    const size_t kill_after = 1 + static_cast<size_t>(trial) * kPhotos / 10;
    SCOPED_TRACE(mode + ", killed after " + std::to_string(kill_after) + " files moved");
    testing::ScopedHome home;
    make_library();
    const fs::path trash_files = home_trash_dir() / "files";
    const pid_t child = start_child(mode);
    ASSERT_GT(child, 0);
    bool running = true;
    if (mode == "trash") {
      running = wait_until(child, [&] { return count_entries(trash_files) >= kill_after; });
    } else {
      running = wait_until(child, [&] { return fs::exists(trashed_marker()); }) &&
                wait_until(child, [&] { return count_entries(library()) >= kill_after; });
    }
    if (running) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }

    // The next start settles what was cut short.
    Db db = open_catalog(catalog_file().string());
    settle_unfinished_trash_moves(db, thumbnail_folder());
    EXPECT_EQ(row_paths(db), photo_files());
    EXPECT_TRUE(trash_journal_entries(db).empty());
    // Nothing is lost: every photo is in the library or in the Trash.
    size_t in_trash = 0;
    for (const auto& e : fs::directory_iterator(trash_files)) in_trash += e.path().extension() == ".jpg";
    EXPECT_EQ(photo_files().size() + in_trash, static_cast<size_t>(kPhotos));
  }
}

INSTANTIATE_TEST_SUITE_P(TrashAndUndo, TrashKillTest, ::testing::Values("trash", "undo"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace phorvex
