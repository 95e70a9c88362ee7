// The ExifTool pool: get_maker_notes' read of one photo on a warm pool against one `exiftool`
// process reading the same tags (median of several runs each), then the resident memory of the
// pool at its full size, with the number of ExifTool processes started.
//
//   ./build/bench_pool [runs]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/platform/process_runner.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/exiftool/exiftool_pool.h"
#include "app/src/makernotes/maker_notes.h"
#include "app/src/state/app_state.h"

namespace fs = std::filesystem;
using namespace phorvex;

namespace {

const fs::path kExifTool = fs::path(PHORVEX_BINARY_DIR) / "resources" / "exiftool" / "exiftool";
const fs::path kFixtures = PHORVEX_FIXTURES_DIR;

template <typename F>
double median_ms(int runs, F f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    f();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Resident memory of one process in kB, from /proc.
long resident_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
  BUNDLED_EXIFTOOL_PATH.set(kExifTool.string());
  ExifToolPool& pool = ExifToolPool::global();
  const std::string photo = (kFixtures / "Canon.jpg").string();

  // Warm: the first read starts the process and loads the maker-note tables.
  MakerNoteInfo warm = read_maker_notes(photo, "Canon", "Canon EOS 40D", 1);
  double ours = median_ms(runs, [&] { read_maker_notes(photo, "Canon", "Canon EOS 40D", 1); });
  double reference = median_ms(std::max(3, runs / 3), [&] {
    run_process("/usr/bin/perl", {kExifTool.string(), "-j", "-MakerNotes:all", "-ImageWidth", "-ImageHeight",
                                  "-ExifImageWidth", "-ExifImageHeight", "-RawImageFullWidth",
                                  "-RawImageFullHeight", photo});
  });
  std::printf("get_maker_notes read (%zu fields), warm pool: %7.1f ms | one exiftool process: %7.1f ms | "
              "ratio %.3f\n",
              warm.fields.size(), ours, reference, ours / reference);

  // Full size: as many readers at once as the pool has processes, over every kind of sample.
  std::vector<std::string> samples;
  for (const auto& entry : fs::directory_iterator(kFixtures)) samples.push_back(entry.path().string());
  std::vector<std::thread> readers;
  for (size_t t = 0; t < pool.size_limit(); ++t) {
    readers.emplace_back([&, t] {
      for (size_t i = 0; i < samples.size(); ++i) {
        exiftool_command_with_config().arg("-j").arg("-g").arg("-n").arg(samples[(i + t) % samples.size()]).output();
      }
    });
  }
  for (std::thread& t : readers) t.join();
  long total = 0;
  std::vector<pid_t> pids = pool.pids();
  for (pid_t pid : pids) total += resident_kb(pid);
  std::printf("pool at full size: %zu processes (limit %zu), resident %.1f MB in all, %.1f MB each; "
              "%llu ExifTool processes started\n",
              pids.size(), pool.size_limit(), total / 1024.0, pids.empty() ? 0.0 : total / 1024.0 / pids.size(),
              static_cast<unsigned long long>(pool.processes_started()));
  return 0;
}
