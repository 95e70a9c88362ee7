// The preview plug-in loaded as a host loads it, over copies of the sample files one after
// another: qvn_ql_preview per file (no target).
// ./build/bench_quicklook [files]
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
  PluginLibrary& plugin = PluginLibrary::built();
  if (!plugin.init(PluginLibrary::script().c_str())) {
    std::fprintf(stderr, "the system Perl library could not be loaded\n");
    return 1;
  }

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
