// bench/inspect: 200 files handed to the Inspector (generated JPEGs carrying EXIF and copies of
// the raw samples, in one folder) and read one after another with inspect_file through the
// command bridge, as the Inspector page asks: time per file from the request to the InspectedFile
// answer (median and 95th percentile) and ExifTool processes per file, against one
// `exiftool -j -g -n FILE` per file with the same bundled ExifTool in the same run.
// Run by hand: ./build/bench_inspect [jpeg count] [raw count]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/platform/fake_shell.h"
#include "app/platform/process_runner.h"
#include "app/platform/task_runtime.h"
#include "app/src/commands/page_bridge.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/images/image.h"
#include "app/src/images/jpeg_codec.h"
#include "app/src/inspector/open_in_inspector.h"
#include "app/src/state/app_state.h"

namespace fs = std::filesystem;
using namespace phorvex;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::vector<std::string> make_files(const fs::path& dir, int jpegs, int raws) {
  fs::create_directories(dir / "tagging");
  Image image(160, 120);
  for (size_t i = 0; i < image.rgb.size(); ++i) image.rgb[i] = static_cast<uint8_t>(i * 7);
  std::string jpeg = encode_jpeg(image, 75);
  for (int i = 0; i < jpegs; ++i) write_bytes(dir / "tagging" / ("IMG_" + std::to_string(1000 + i) + ".jpg"), jpeg);
  ExifToolCommand tag = exiftool_command_inner();
  for (const char* a : {"-q", "-overwrite_original", "-Make=Canon", "-Model=Canon EOS R6",
                        "-LensModel=RF24-105mm F4 L IS USM", "-DateTimeOriginal=2024:05:01 10:20:30",
                        "-FNumber=4", "-ExposureTime=1/250", "-ISO=400", "-FocalLength=50",
                        "-Orientation#=6", "-XMP-dc:Title=Bench", "-XMP-dc:Subject=bench",
                        "-GPSLatitude=48.85", "-GPSLatitudeRef=N", "-GPSLongitude=2.35", "-GPSLongitudeRef=E"}) {
    tag.arg(a);
  }
  tag.arg(dir / "tagging");
  if (!tag.output().success()) {
    std::fprintf(stderr, "tagging failed\n");
    std::exit(1);
  }
  std::vector<std::string> paths;
  for (const auto& entry : fs::directory_iterator(dir / "tagging")) {
    fs::rename(entry.path(), dir / "shoot" / entry.path().filename());
  }
  fs::remove(dir / "tagging");
  const char* samples[] = {"CanonRaw.cr2", "CanonRaw.cr3", "DNG.dng", "FujiFilm.raf", "Minolta.mrw",
                           "Nikon.nef",    "Panasonic.rw2", "PhaseOne.iiq", "Sigma.x3f", "CanonRaw.crw"};
  for (int i = 0; i < raws; ++i) {
    fs::path source = fs::path(PHORVEX_FIXTURES_DIR) / samples[i % std::size(samples)];
    fs::copy_file(source, dir / "shoot" / ("RAW_" + std::to_string(i) + "_" + source.filename().string()));
  }
  for (const auto& entry : fs::directory_iterator(dir / "shoot")) paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// One page call through the bridge, waited for; false when it failed.
bool page_call(PageBridge& bridge, const std::string& name, const std::string& args) {
  std::promise<std::string> answer;
  auto envelope = answer.get_future();
  bridge.handle(PageCall{"inspector", name, args, [&answer](std::string e) { answer.set_value(std::move(e)); }});
  return envelope.get().rfind("{\"ok\"", 0) == 0;
}

struct Spread {
  double median, p95;
};

Spread spread(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 95 / 100)]};
}

// ExifTool processes started per file by inspect_file, counted with a logging "exiftool" first on
// the search path over the first `count` files (a separate, untimed pass).
double processes_per_file(PageBridge& bridge, const std::vector<std::string>& paths, size_t count,
                          const fs::path& dir) {
  fs::path bin = dir / "bin", log = dir / "runs.log";
  fs::create_directories(bin);
  write_bytes(bin / "exiftool", "#!/bin/sh\necho run >> '" + log.string() + "'\nexec /usr/bin/perl '" +
                                    (fs::path(PHORVEX_BINARY_DIR) / "resources/exiftool/exiftool").string() +
                                    "' \"$@\"\n");
  fs::permissions(bin / "exiftool", fs::perms::owner_all);
  std::string old_path = std::getenv("PATH");
  setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
  BUNDLED_EXIFTOOL_PATH.reset_for_test();
  for (size_t i = 0; i < count; ++i) page_call(bridge, "inspect_file", nlohmann::json{{"path", paths[i]}}.dump());
  setenv("PATH", old_path.c_str(), 1);
  BUNDLED_EXIFTOOL_PATH.set((fs::path(PHORVEX_BINARY_DIR) / "resources/exiftool/exiftool").string());
  std::ifstream in(log);
  size_t runs = 0;
  for (std::string line; std::getline(in, line);) ++runs;
  return static_cast<double>(runs) / count;
}

}  // namespace

int main(int argc, char** argv) {
  int jpegs = argc > 1 ? std::atoi(argv[1]) : 150;
  int raws = argc > 2 ? std::atoi(argv[2]) : 50;
  BUNDLED_EXIFTOOL_PATH.set((fs::path(PHORVEX_BINARY_DIR) / "resources" / "exiftool" / "exiftool").string());
  fs::path dir = fs::temp_directory_path() / ("phorvex-bench-inspect-" + std::to_string(::getpid()));
  fs::create_directories(dir / "shoot");
  std::printf("generating %d JPEGs and %d raw copies in %s\n", jpegs, raws, dir.c_str());
  std::vector<std::string> paths = make_files(dir, jpegs, raws);

  FakeShell shell;
  AppState state;
  TaskRuntime runtime(4);
  PageBridge bridge(shell, state, runtime);
  open_in_inspector(shell, state.inspector(), {paths.front()});  // the whole folder is handed over

  const std::string script = (fs::path(PHORVEX_BINARY_DIR) / "resources" / "exiftool" / "exiftool").string();
  std::vector<double> ours, reference;
  size_t failed = 0;
  for (const std::string& path : paths) {
    auto start = Clock::now();
    failed += !page_call(bridge, "inspect_file", nlohmann::json{{"path", path}}.dump());
    ours.push_back(ms_since(start));

    start = Clock::now();
    // The reference: a process of its own for the file, as a plain command line would run it.
    run_process("/usr/bin/perl", {script, "-j", "-g", "-n", path});
    reference.push_back(ms_since(start));
  }
  double per_file = processes_per_file(bridge, paths, 20, dir);

  Spread a = spread(ours), b = spread(reference);
  std::printf("inspect_file  %zu files (%zu failed): median %.1f ms, p95 %.1f ms, %.2f ExifTool processes per file\n",
              paths.size(), failed, a.median, a.p95, per_file);
  std::printf("exiftool -j -g -n FILE: median %.1f ms, p95 %.1f ms\n", b.median, b.p95);
  std::printf("ratio of medians %.2f (target at most 1)\n", a.median / b.median);
  std::error_code ec;
  fs::remove_all(dir, ec);
  runtime.shutdown();
  return 0;
}
