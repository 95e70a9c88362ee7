// The preview plug-in loaded as a host loads it (one qvn_ql_init), over copies of the sample files
// one after another: qvn_ql_inspect per file and per in-process ExifTool run, against one
// `/usr/bin/perl <bundled exiftool> -j -g -n FILE` process per file over the same files; the
// resident size and the heap in use after 20, 50, 100, 200, 400 and 800 files and after all, and
// the resident size once the allocator has handed its free pages back (malloc_trim, here only), so
// a growing leak and the allocator's high-water mark can be told apart; then qvn_ql_preview per
// file (no target).
// ./build/bench_quicklook [files]
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "quicklook/core/plugin_library_testing.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;
using phorvex::bench::seconds_since;
using phorvex::testing::PluginLibrary;

namespace {

struct Spread {
  double mean_ms = 0;
  double median_ms = 0;
};

Spread spread(std::vector<double> seconds) {
  Spread s;
  if (seconds.empty()) return s;
  double total = 0;
  for (double t : seconds) total += t;
  std::sort(seconds.begin(), seconds.end());
  s.mean_ms = total / static_cast<double>(seconds.size()) * 1000;
  s.median_ms = seconds[seconds.size() / 2] * 1000;
  return s;
}

long resident_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// Bytes the allocator holds for live blocks, whatever its free pages add to the resident size.
double heap_in_use_mb() {
  struct mallinfo2 info = ::mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

struct MemoryPoint {
  size_t files = 0;
  double resident_mb = 0;
  double heap_mb = 0;
};

// A script that logs each start, then runs the plug-in's ExifTool copy as if started itself, so
// the in-process runs can be counted.
fs::path counting_script(const fs::path& dir, const fs::path& log) {
  fs::path script = dir / "counting-exiftool";
  std::ofstream(script) << "open(my $log, '>>', '" << log.string() << "') or die; print $log \"run\\n\"; close $log;\n"
                        << "$0 = '" << PluginLibrary::script().string() << "';\n"
                        << "my $rc = do $0; die $@ if $@;\n";
  return script;
}

// `count` copies of the sample images, cycling through them, each under a name of its own.
std::vector<fs::path> copy_samples(const fs::path& dir, size_t count) {
  std::vector<fs::path> samples;
  for (const auto& entry : fs::directory_iterator(PHORVEX_FIXTURES_DIR)) {
    std::string ext = entry.path().extension().string();
    if (ext != ".gpx" && ext != ".xmp") samples.push_back(entry.path());
  }
  std::sort(samples.begin(), samples.end());
  std::vector<fs::path> files;
  for (size_t i = 0; i < count; ++i) {
    const fs::path& sample = samples[i % samples.size()];
    fs::path copy = dir / (std::to_string(i) + "-" + sample.filename().string());
    fs::copy_file(sample, copy);
    files.push_back(copy);
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
  phorvex::testing::TempDir dir;
  std::vector<fs::path> files = copy_samples(dir.path(), count);
  fs::path log = dir / "runs.log";
  PluginLibrary& plugin = PluginLibrary::built();
  if (!plugin.init(counting_script(dir.path(), log).c_str())) {
    std::fprintf(stderr, "the system Perl library could not be loaded\n");
    return 1;
  }

  // Reserved ahead, so the heap in use measures the plug-in and not this loop's own records.
  std::vector<double> inspect_seconds, run_seconds;
  inspect_seconds.reserve(files.size());
  run_seconds.reserve(files.size() * 8);
  size_t answered = 0, runs = 0;
  std::vector<MemoryPoint> memory;
  memory.reserve(8);
  for (size_t i = 0; i < files.size(); ++i) {
    fs::remove(log);
    auto start = std::chrono::steady_clock::now();
    answered += plugin.inspect_text(files[i].c_str()).rfind("{\"file\":", 0) == 0;
    double took = seconds_since(start);
    size_t file_runs = phorvex::bench::count_lines(log);
    inspect_seconds.push_back(took);
    for (size_t r = 0; r < file_runs; ++r) run_seconds.push_back(took / static_cast<double>(file_runs));
    runs += file_runs;
    size_t done = i + 1;
    if (done == files.size() || done == 20 || done == 50 || done == 100 || done == 200 || done == 400 || done == 800) {
      memory.push_back({done, resident_kib() / 1024.0, heap_in_use_mb()});
    }
  }
  ::malloc_trim(0);
  double resident_trimmed = resident_kib() / 1024.0;

  std::vector<double> reference_seconds;
  for (const fs::path& file : files) {
    std::string command = "/usr/bin/perl '" + PluginLibrary::script().string() + "' -j -g -n '" + file.string() +
                          "' > /dev/null 2>&1";
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) < 0) return 1;
    reference_seconds.push_back(seconds_since(start));
  }
  Spread in = spread(inspect_seconds), run = spread(run_seconds), ref = spread(reference_seconds);
  std::printf("qvn_ql_inspect: %zu files (%zu records), %.1f ms per file (median %.1f), %.2f runs per file,\n"
              "  %.1f ms per in-process run (median %.1f)\n",
              files.size(), answered, in.mean_ms, in.median_ms, static_cast<double>(runs) / files.size(),
              run.mean_ms, run.median_ms);
  std::printf("reference, one perl process per file: %.1f ms per file (median %.1f)\n", ref.mean_ms,
              ref.median_ms);
  std::printf("ratio per file: %.2f (median %.2f; target at most 1.5)\n", in.mean_ms / ref.mean_ms,
              in.median_ms / ref.median_ms);
  std::printf("resident MB (heap in use MB) after N files:");
  for (const MemoryPoint& m : memory) std::printf(" %zu: %.1f (%.2f)", m.files, m.resident_mb, m.heap_mb);
  std::printf("\n  resident %.1f MB once malloc_trim has handed the free pages back\n", resident_trimmed);

  std::vector<double> preview_seconds;
  size_t previews = 0;
  for (const fs::path& file : files) {
    auto start = std::chrono::steady_clock::now();
    previews += plugin.preview_bytes(file.c_str(), 1).has_value();
    preview_seconds.push_back(seconds_since(start));
  }
  Spread p = spread(preview_seconds);
  std::printf("qvn_ql_preview: %zu files, %zu previews, %.1f ms per file (median %.1f)\n", files.size(),
              previews, p.mean_ms, p.median_ms);
  return 0;
}
