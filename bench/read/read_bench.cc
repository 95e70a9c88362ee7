// bench/read: read_batch (batches of 40, as the import reads) over 2,000 generated JPEGs carrying
// EXIF and over the raw sample files replicated to 400, against one `exiftool -j -g -n` run over
// the same files in the same session. Prints files per second for both and the ratio.
// Run by hand: ./build/bench_read [jpeg count] [raw count]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/src/core/in_order_work.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/exiftool/exiftool_pool.h"
#include "app/src/exiftool/metadata_reader.h"
#include "app/src/images/image.h"
#include "app/src/images/jpeg_codec.h"
#include "app/src/state/app_state.h"

namespace fs = std::filesystem;
using namespace phorvex;

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::vector<std::string> make_jpegs(const fs::path& dir, int count) {
  fs::create_directories(dir);
  Image image(160, 120);
  for (size_t i = 0; i < image.rgb.size(); ++i) image.rgb[i] = static_cast<uint8_t>(i * 7);
  std::string jpeg = encode_jpeg(image, 75);
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    fs::path p = dir / ("IMG_" + std::to_string(10000 + i) + ".jpg");
    write_bytes(p, jpeg);
    paths.push_back(p.string());
  }
  ExifToolCommand tag = exiftool_command_inner();
  for (const char* a : {"-q", "-overwrite_original", "-Make=Canon", "-Model=Canon EOS R6",
                        "-LensModel=RF24-105mm F4 L IS USM", "-DateTimeOriginal=2024:05:01 10:20:30",
                        "-FNumber=4", "-ExposureTime=1/250", "-ISO=400", "-FocalLength=50",
                        "-Orientation#=6", "-Artist=Bench", "-XMP-dc:Title=Bench",
                        "-XMP-dc:Subject=bench", "-GPSLatitude=48.85", "-GPSLatitudeRef=N",
                        "-GPSLongitude=2.35", "-GPSLongitudeRef=E"}) {
    tag.arg(a);
  }
  tag.arg(dir);
  ProcessOutput out = tag.output();
  if (!out.success()) {
    std::fprintf(stderr, "tagging failed: %s\n", out.stderr_bytes.c_str());
    std::exit(1);
  }
  return paths;
}

std::vector<std::string> replicate_raws(const fs::path& dir, int count) {
  fs::create_directories(dir);
  const char* raws[] = {"CanonRaw.cr2", "CanonRaw.cr3", "CanonRaw.crw", "DNG.dng",        "FujiFilm.raf",
                        "Minolta.mrw",  "Nikon.nef",    "Panasonic.rw2", "PhaseOne.iiq", "Sigma.x3f"};
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    fs::path source = fs::path(PHORVEX_FIXTURES_DIR) / raws[i % std::size(raws)];
    fs::path p = dir / (std::to_string(i) + "_" + source.filename().string());
    fs::copy_file(source, p, fs::copy_options::overwrite_existing);
    paths.push_back(p.string());
  }
  return paths;
}

// Returns files per second of our reading and of the reference run.
void compare(const char* what, const std::vector<std::string>& paths) {
  // Batches of 40 read on the pool's processes at once, taken in order, as the import does.
  const uint64_t started_before = ExifToolPool::global().processes_started();
  auto start = std::chrono::steady_clock::now();
  size_t read = 0;
  std::vector<std::vector<std::string>> batches;
  for (size_t i = 0; i < paths.size(); i += 40) {
    batches.emplace_back(paths.begin() + i, paths.begin() + std::min(paths.size(), i + 40));
  }
  {
    InOrderWork<std::vector<std::optional<MetadataRead>>> reads(
        batches.size(), [&](size_t b) { return read_batch(batches[b]); }, ExifToolPool::global().size_limit());
    for (size_t b = 0; b < batches.size(); ++b) {
      for (const auto& d : reads.take(b)) read += d.has_value();
    }
  }
  double ours = seconds_since(start);
  const uint64_t processes = ExifToolPool::global().processes_started() - started_before;

  // The reference: one plain ExifTool process of its own over every file, reading lists whole
  // as the program's reads do.
  start = std::chrono::steady_clock::now();
  ExifToolCommand reference = exiftool_read_command();
  reference.arg("-j").arg("-g").arg("-n");
  for (const std::string& p : paths) reference.arg(p);
  ProcessOutput out = run_process(reference.program, reference.argv());
  double theirs = seconds_since(start);

  // Our own share: decoding that same answer into ExifData, without any process.
  start = std::chrono::steady_clock::now();
  size_t built = 0;
  for (const ExifValue& record : parse_exiftool_records(out.stdout_bytes, out.exit_code)) {
    built += !build_exif_data(record).raw_exif_json.empty();
  }
  double decode = seconds_since(start);

  double ours_fps = paths.size() / ours, theirs_fps = paths.size() / theirs;
  std::printf("%-22s %5zu files (%zu read): read_batch %8.1f files/s (%.2f s, %llu ExifTool processes started) | "
              "exiftool -j -g -n %8.1f files/s (%.2f s, 1 process, %zu bytes) | ratio %.2f | JSON to ExifData alone "
              "%.0f files/s\n",
              what, paths.size(), read, ours_fps, ours, static_cast<unsigned long long>(processes), theirs_fps,
              theirs, out.stdout_bytes.size(), ours_fps / theirs_fps, built / decode);
}

}  // namespace

int main(int argc, char** argv) {
  int jpegs = argc > 1 ? std::atoi(argv[1]) : 2000;
  int raws = argc > 2 ? std::atoi(argv[2]) : 400;
  BUNDLED_EXIFTOOL_PATH.set((fs::path(PHORVEX_BINARY_DIR) / "resources" / "exiftool" / "exiftool").string());
  fs::path dir = fs::temp_directory_path() / ("phorvex-bench-read-" + std::to_string(::getpid()));
  std::printf("generating %d JPEGs and %d raw copies in %s\n", jpegs, raws, dir.c_str());
  std::vector<std::string> jpeg_paths = make_jpegs(dir / "jpeg", jpegs);
  std::vector<std::string> raw_paths = replicate_raws(dir / "raw", raws);
  compare("JPEG with EXIF", jpeg_paths);
  compare("raw samples", raw_paths);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
