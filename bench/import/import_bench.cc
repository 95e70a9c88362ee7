// Importing a folder: import_folder over 2,000 generated JPEGs with EXIF plus the raw samples
// copied to 400 files, timed and with its ExifTool processes counted, beside one
// `exiftool -j -g -n -r` over the same folder in the same session.
//
//   ./build/bench_import [jpegs] [raws]
#include <dirent.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/platform/fake_shell.h"
#include "app/platform/process_runner.h"
#include "app/src/catalog/catalog_schema.h"
#include "app/src/catalog/catalog_state.h"
#include "app/src/images/jpeg_codec.h"
#include "app/src/import/import_folder.h"

namespace fs = std::filesystem;
using namespace phorvex;

namespace {

const fs::path kExifTool = fs::path(PHORVEX_BINARY_DIR) / "resources" / "exiftool" / "exiftool";
const fs::path kFixtures = PHORVEX_FIXTURES_DIR;
// main cycles through this list by index, so with 400 raw files each of the ten samples is copied
// 40 times.
const char* const kRawSamples[] = {"CanonRaw.cr2", "CanonRaw.cr3", "CanonRaw.crw", "DNG.dng",
                                   "FujiFilm.raf", "Minolta.mrw",  "Nikon.nef",    "Panasonic.rw2",
                                   "PhaseOne.iiq", "Sigma.x3f"};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A missing file counts as 0 lines, which is what main gets from the log if the wrapper script was
// never started.
size_t count_lines(const fs::path& file) {
  std::ifstream in(file);
  size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// A row is 160 * 3 = 480 bytes, so i / 480 is the row number and green rises from 0 to 119 down
// the picture. Red and blue depend on the index and wrap at 256: for index 37, red is 259 - 256 =
// 3.
Image small_picture(uint32_t index) {
  Image image(160, 120);
  for (size_t i = 0; i < image.rgb.size(); i += 3) {
    image.rgb[i] = static_cast<uint8_t>(index * 7);
    image.rgb[i + 1] = static_cast<uint8_t>(i / 480);
    image.rgb[i + 2] = static_cast<uint8_t>(index * 13 + i);
  }
  return image;
}

// The EXIF segment (APP1, "Exif\0\0") of a template that ExifTool tagged like a camera would.
std::string exif_segment(const fs::path& dir) {
  fs::path tmpl = dir / "template.jpg";
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before ExifTool opens it.
  std::ofstream(tmpl, std::ios::binary) << encode_jpeg(small_picture(0), 75);
  ProcessOutput out = run_process(
      "/usr/bin/perl",
      {kExifTool.string(), "-overwrite_original", "-Make=Phorvex", "-Model=Bench One",
       "-LensModel=Bench 35mm F2", "-DateTimeOriginal=2024:05:01 10:00:00", "-FNumber=2.8",
       "-ExposureTime=0.004", "-ISO=200", "-FocalLength=35", "-Orientation#=1",
       "-SerialNumber=B1234", tmpl.string()});
  if (!out.success()) throw std::runtime_error("tagging the template failed: " + out.stderr_bytes);
  std::string bytes = read_bytes(tmpl);
  // Starts after the two-byte start marker and steps from segment to segment. The big-endian
  // length counts its own two bytes but not the marker, hence the + 2: length bytes 00 10 mean 16,
  // so a segment at 2 is followed by one at 20.
  for (size_t at = 2; at + 4 <= bytes.size();) {
    size_t length = (static_cast<uint8_t>(bytes[at + 2]) << 8) | static_cast<uint8_t>(bytes[at + 3]);
    // The explicit length of 6 keeps the two zero bytes in the comparison; a plain C string would
    // end before them.
    if (bytes.compare(at, 2, "\xFF\xE1") == 0 && bytes.compare(at + 4, 6, std::string("Exif\0\0", 6)) == 0) {
      return bytes.substr(at, length + 2);
    }
    at += length + 2;
  }
  throw std::runtime_error("no EXIF segment in the template");
}

double cpu_seconds(const rusage& usage) {
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The processor time of this process and of its children still running (the ExifTool pool's
// long-lived processes), in seconds: under load this compares the work done, where wall time
// mostly compares what the other work left of the machine.
double running_cpu_seconds() {
  rusage self {};
  getrusage(RUSAGE_SELF, &self);
  double total = cpu_seconds(self);
  const long ticks = sysconf(_SC_CLK_TCK);
  DIR* proc = opendir("/proc");
  while (dirent* entry = proc ? readdir(proc) : nullptr) {
    std::ifstream stat_file(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    // Entries that aren't processes, such as meminfo, have no stat file beneath them and are
    // passed over here, as is a process that ended since the directory was read.
    if (!std::getline(stat_file, line)) continue;
    // Fields after the command name's closing parenthesis: state, ppid, ..., utime (14), stime (15).
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string state;
    long parent = 0;
    fields >> state >> parent;
    if (parent != getpid()) continue;
    std::string skip;
    // State and parent were fields 3 and 4; skipping nine more, 5 to 13, leaves the stream at
    // field 14.
    for (int i = 0; i < 9; ++i) fields >> skip;
    unsigned long long user = 0, system = 0;
    fields >> user >> system;
    // The kernel gives these times in clock ticks: at 100 ticks a second, 250 ticks are 2.5
    // seconds.
    total += static_cast<double>(user + system) / ticks;
  }
  if (proc) closedir(proc);
  return total;
}

// The system adds a child to this figure only once it has ended and been waited for, so processes
// still running are missing from it.
double finished_children_cpu_seconds() {
  rusage children {};
  getrusage(RUSAGE_CHILDREN, &children);
  return cpu_seconds(children);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t jpegs = argc > 1 ? std::stoul(argv[1]) : 2000;
  const size_t raws = argc > 2 ? std::stoul(argv[2]) : 400;
  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char tmpl[] = "/tmp/phorvex-bench-import-XXXXXX";
  const fs::path root = mkdtemp(tmpl);
  const fs::path photos = root / "photos";

  // An "exiftool" first on the search path that counts its starts, then runs the bundled one.
  fs::create_directories(root / "bin");
  // Each start appends one line to the log. exec then replaces the shell with Perl, so no extra
  // shell process stays behind, and "$@" passes the arguments on unchanged.
  std::ofstream(root / "bin" / "exiftool")
      << "#!/bin/sh\necho run >> '" << (root / "runs.log").string() << "'\n"
      << "exec /usr/bin/perl '" << kExifTool.string() << "' \"$@\"\n";
  fs::permissions(root / "bin" / "exiftool", fs::perms::owner_all);
  setenv("PATH", ((root / "bin").string() + ":" + getenv("PATH")).c_str(), 1);

  // The template is tagged once and its segment reused for all the JPEGs, which spares an ExifTool
  // run per file. That run calls the bundled script directly, so it leaves no line in the log.
  const std::string exif = exif_segment(root);
  for (size_t i = 0; i < jpegs; ++i) {
    // A hundred pictures go into each folder: number 250 becomes day_2/IMG_1250.JPG.
    fs::path dir = photos / ("day_" + std::to_string(i / 100));
    fs::create_directories(dir);
    std::string jpeg = encode_jpeg(small_picture(static_cast<uint32_t>(i)), 75);
    // Offset 2 is just after the start marker, where exif_segment also began its search, so the
    // EXIF becomes the first segment of the file.
    jpeg.insert(2, exif);
    std::ofstream(dir / ("IMG_" + std::to_string(1000 + i) + ".JPG"), std::ios::binary) << jpeg;
  }
  fs::create_directories(photos / "raw");
  const size_t samples = std::size(kRawSamples);
  for (size_t i = 0; i < raws; ++i) {
    fs::path sample = kFixtures / kRawSamples[i % samples];
    // The running number keeps the names apart when the samples repeat: files 0 and 10 become
    // CanonRaw_0.cr2 and CanonRaw_10.cr2. copy_file would throw on a name already there.
    fs::copy_file(sample, photos / "raw" / (sample.stem().string() + "_" + std::to_string(i) +
                                            sample.extension().string()));
  }
  const size_t files = jpegs + raws;
  std::printf("%zu JPEGs with EXIF + %zu raw files in %s\n", jpegs, raws, photos.c_str());

  Db db = open_catalog((root / "catalog.sqlite").string());
  // The tables are created first, then the column migrations run on them, and only then is the
  // connection moved into the state; `db` must not be used after that.
  run_schema(db);
  run_column_migrations(db);
  CatalogState state(root / "thumbnails", std::move(db));
  FakeShell shell;

  // Taken after the files are generated, so that encoding and tagging them is left out of the
  // import's processor time.
  const double cpu_before = running_cpu_seconds() + finished_children_cpu_seconds();
  auto start = std::chrono::steady_clock::now();
  nlohmann::ordered_json answer = import_folder(shell, state, photos.string());
  const double ours = seconds_since(start);
  const double ours_cpu = running_cpu_seconds() + finished_children_cpu_seconds() - cpu_before;
  const size_t processes = count_lines(root / "runs.log");

  // The reference does its work in one process that run_process sees through to its end, so the
  // figure for finished children is enough.
  const double reference_cpu_before = finished_children_cpu_seconds();
  start = std::chrono::steady_clock::now();
  ProcessOutput reference_out =
      run_process("/usr/bin/perl", {kExifTool.string(), "-j", "-g", "-n", "-r", photos.string()});
  const double reference = seconds_since(start);
  const double reference_cpu = finished_children_cpu_seconds() - reference_cpu_before;

  std::printf("import_folder:              %7.2f s  (%6.1f files/s, %zu ExifTool processes, %zu events) %s\n",
              ours, files / ours, processes, shell.events().size(), answer.dump().c_str());
  std::printf("exiftool -j -g -n -r:       %7.2f s  (%6.1f files/s, 1 process, %.1f MB of JSON)\n",
              reference, files / reference, reference_out.stdout_bytes.size() / 1e6);
  std::printf("ratio ours / reference: %.2f\n", ours / reference);
  std::printf("processor time: %.1f s against %.1f s (ratio %.2f)\n", ours_cpu, reference_cpu,
              ours_cpu / reference_cpu);
  fs::remove_all(root);
  // The exit code is 0 only if the import reports as many files as were generated, so a script
  // running the benchmark notices an incomplete import.
  return answer["imported"] == files ? 0 : 1;
}
