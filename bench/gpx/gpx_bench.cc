// Loading a generated GPX track of N points (1,000,000 by default) with load_gpx_track, beside a
// bare expat pass over the same file with the same 8 KiB reads (its handlers only count trkpt)
// and `xmllint --stream --noout` (Debian's libxml2-utils), in the same run: medians of 5, peak
// resident memory of each. Then P photos (10,000 by default) dated along the track in a catalog
// on disk: suggest_gpx_offset, preview_geotag_from_gpx and apply_geotag_from_gpx through the page
// bridge, medians of 5.
//
//   ./build/bench_gpx [points] [photos]
#include <expat.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "app/platform/fake_shell.h"
#include "app/platform/task_runtime.h"
#include "app/src/commands/page_bridge.h"
#include "app/src/exiftool/exif_datetime.h"
#include "app/src/gpx_track/gpx_track.h"
#include "app/src/startup/setup_app.h"

namespace fs = std::filesystem;
using namespace phorvex;
using Clock = std::chrono::steady_clock;

extern char** environ;

namespace {

constexpr int kRuns = 5;
// Second 0 of the track. write_track gives point i the time kTrackStart + i and main dates the
// photos from the same base, so both must keep using this constant.
constexpr int64_t kTrackStart = 1717200000;  // 2024-06-01T00:00:00Z
// Seconds added to each photo's date to imitate a camera clock running fast. The arguments in main
// carry the same 3600 as literal text, so the two have to change together.
constexpr int64_t kCameraAhead = 3600;

struct Measure {
  double median_ms = 0;
  long peak_rss_kb = 0;
};

// Takes its vector by value, so sorting leaves the caller's order alone. The list must not be
// empty; with five runs it returns index 2 of the sorted times, and with an even count the upper
// of the two middle ones.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The Z is written as fixed text, so the seconds are taken as UTC. The result is 20 characters
// long, which leaves room in the buffer.
std::string iso_time(int64_t seconds) {
  NaiveDateTime t = NaiveDateTime::from_seconds_since_epoch(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

// The stream is flushed and closed when the function returns, so main can ask for the file size
// and hand the path to other processes straight away.
void write_track(const fs::path& path, long points) {
  std::ofstream out(path);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
         "<trk><name>Bench</name><trkseg>\n";
  char line[256];
  for (long i = 0; i < points; ++i) {
    // Latitude climbs for 20,000 points and then starts over while longitude moves one step: point
    // 19,999 lies at 45.99995, point 20,000 is back at 45.0 with 0.001 added to its longitude. The
    // division of i is an integer one, and i % 7 adds a small sideways wobble.
    double lat = 45.0 + (i % 20000) * 0.00005;
    double lon = 7.0 + (i / 20000) * 0.001 + (i % 7) * 0.00001;
    std::snprintf(line, sizeof line,
                  "<trkpt lat=\"%.6f\" lon=\"%.6f\"><ele>%.1f</ele><time>%s</time></trkpt>\n", lat,
                  lon, 400.0 + (i % 300), iso_time(kTrackStart + i).c_str());
    out << line;
  }
  out << "</trkseg></trk>\n</gpx>\n";
}

// Runs `work` once in a child process per run: wall time of the child's work, its peak RSS.
Measure in_child(const std::function<void()>& work) {
  std::vector<double> times;
  long peak = 0;
  for (int run = 0; run < kRuns; ++run) {
    int fds[2];
    // Only the elapsed time travels through the pipe. Whatever else `work` changes stays in the
    // child's copy of the memory, so each run starts from the same parent state.
    if (pipe(fds) != 0) std::abort();
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      auto start = Clock::now();
      work();
      double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (write(fds[1], &ms, sizeof ms) != sizeof ms) _exit(1);
      // _exit skips the flushing of stdio buffers copied from the parent; a normal exit could
      // print the parent's pending output a second time.
      _exit(0);
    }
    // The parent must drop its own write end before reading. Otherwise a child that died without
    // writing would leave the read waiting forever instead of returning 0 bytes.
    close(fds[1]);
    double ms = 0;
    if (read(fds[0], &ms, sizeof ms) != sizeof ms) std::fprintf(stderr, "child failed\n");
    close(fds[0]);
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child, whereas RUSAGE_CHILDREN would give the largest of
    // all children so far and mix the measurements. ru_maxrss is in kilobytes on Linux.
    wait4(pid, &status, 0, &usage);
    times.push_back(ms);
    peak = std::max(peak, usage.ru_maxrss);
  }
  return {median(times), peak};
}

// A program run to its end: wall time and peak RSS of the process.
Measure program(const std::vector<std::string>& argv) {
  std::vector<double> times;
  long peak = 0;
  for (int run = 0; run < kRuns; ++run) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The argument array has to end with a null pointer. The other pointers refer to the strings
    // in argv, which outlive the spawn.
    args.push_back(nullptr);
    // The clock starts before the spawn, so process start-up counts here, while in_child starts
    // its clock after the fork.
    auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
      std::fprintf(stderr, "couldn't run %s\n", args[0]);
      // If the program can't be started, an all-zero Measure comes back, so main still prints its
      // row and carries on with the other measurements.
      return {};
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    peak = std::max(peak, usage.ru_maxrss);
  }
  return {median(times), peak};
}

// With namespaces on, expat passes names as URI, separator, local name. The text after the last
// newline is compared, or the whole name when the element has no namespace.
void count_trkpt(void* data, const XML_Char* name, const XML_Char**) {
  const char* local = std::strrchr(name, '\n');
  if (std::strcmp(local ? local + 1 : name, "trkpt") == 0) ++*static_cast<long*>(data);
}

// The reference: the same reads into expat's buffer, namespaces on, nothing kept.
long bare_expat_pass(const fs::path& path) {
  int fd = open(path.c_str(), O_RDONLY);
  XML_Parser parser = XML_ParserCreateNS(nullptr, '\n');
  long count = 0;
  XML_SetUserData(parser, &count);
  XML_SetStartElementHandler(parser, count_trkpt);
  for (;;) {
    void* buffer = XML_GetBuffer(parser, 8192);
    ssize_t got = read(fd, buffer, 8192);
    // A read of 0 bytes is still passed on, flagged as final, so that expat can check that the
    // document is complete; only then does the next line leave the loop.
    if (got < 0 || XML_ParseBuffer(parser, static_cast<int>(got), got == 0) != XML_STATUS_OK) break;
    if (got == 0) break;
  }
  XML_ParserFree(parser);
  close(fd);
  return count;
}

// Turns the callback into a blocking call. The callback refers to the local promise, so the
// function has to wait for the answer before it returns, and a second answer would make set_value
// throw.
std::string call(PageBridge& bridge, const std::string& name, const std::string& args) {
  std::promise<std::string> answer;
  auto envelope = answer.get_future();
  bridge.handle(PageCall{"main", name, args, [&answer](std::string text) { answer.set_value(std::move(text)); }});
  return envelope.get();
}

// `last` is overwritten on each run, so the caller sees the answer of the fifth one.
double bridge_median(PageBridge& bridge, const std::string& name, const std::string& args,
                     std::string& last) {
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    auto start = Clock::now();
    last = call(bridge, name, args);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return median(times);
}

}  // namespace

int main(int argc, char** argv) {
  long points = argc > 1 ? std::atol(argv[1]) : 1000000;
  long photos = argc > 2 ? std::atol(argv[2]) : 10000;
  fs::path home = fs::temp_directory_path() / ("phorvex-bench-gpx-" + std::to_string(getpid()));
  fs::create_directories(home);
  fs::path track = home / "track.gpx";
  write_track(track, points);
  std::printf("track: %ld points, %.1f MB (medians of %d runs)\n", points,
              fs::file_size(track) / 1e6, kRuns);

  size_t loaded = 0;
  // The loads are forked before the catalog and the task runtime are set up: a child inherits the
  // parent's memory, which would count in its peak, and fork carries over only the calling thread.
  Measure load = in_child([&] { loaded = load_gpx_track(track.string()).size(); });
  Measure bare = in_child([&] { bare_expat_pass(track); });
  Measure lint = program({"xmllint", "--stream", "--noout", track.string()});
  std::printf("load_gpx_track:          %8.1f ms  peak RSS %7.1f MB\n", load.median_ms, load.peak_rss_kb / 1024.0);
  std::printf("bare expat pass:         %8.1f ms  peak RSS %7.1f MB\n", bare.median_ms, bare.peak_rss_kb / 1024.0);
  std::printf("xmllint --stream:        %8.1f ms  peak RSS %7.1f MB\n", lint.median_ms, lint.peak_rss_kb / 1024.0);
  std::printf("ratio (load / bare expat): %.2f  (target <= 2)\n", load.median_ms / bare.median_ms);

  // Has to come before setup_app, so that data paths looked up through these variables fall inside
  // the temporary directory that is deleted at the end.
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_RUNTIME_DIR");
  FakeShell shell;
  AppState state;
  setup_app(shell, state);
  // Photos spread along the track, taken by a camera whose clock ran an hour ahead.
  std::string ids = "[";
  state.require_catalog().db.with([&](Db& db) {
    // One transaction around all the inserts avoids a commit per photo. The folder row comes first
    // because each photo refers to folder 1.
    db.execute_batch("BEGIN; INSERT INTO folders (id, path, name) VALUES (1, '/bench', 'bench')");
    auto insert = db.prepare(
        "INSERT INTO photos (id, folder_id, path, filename, extension, imported_at, date_taken) "
        "VALUES (?1, 1, ?2, ?3, 'JPG', 0, ?4)");
    for (long i = 1; i <= photos; ++i) {
      std::string name = "IMG_" + std::to_string(i) + ".JPG";
      // Multiplying before dividing spreads the photos evenly. With the defaults, photo 2 falls 99
      // seconds into the track and photo 10,000 at second 999,899, each plus the camera's hour, so
      // with the hour taken off they all lie inside the track.
      int64_t taken = kTrackStart + kCameraAhead + (i - 1) * (points - 1) / std::max(1L, photos);
      // The statement is reused for each row and has to be reset before new values can be bound.
      insert.reset();
      insert.bind(1, static_cast<int64_t>(i)).bind(2, "/bench/" + name).bind(3, name);
      insert.bind(4, NaiveDateTime::from_seconds_since_epoch(taken).exif_text());
      insert.run();
      ids += (i > 1 ? "," : "") + std::to_string(i);
    }
    db.execute_batch("COMMIT");
  });
  ids += "]";
  TaskRuntime runtime(2);
  PageBridge bridge(shell, state, runtime);
  const std::string path_arg = "\"gpxPath\":\"" + track.string() + "\"";
  // Preview and apply receive identical arguments, which makes the ratio printed below a
  // comparison of the same request.
  const std::string geotag_args = "{\"photoIds\":" + ids + "," + path_arg +
                                  ",\"timeOffsetSeconds\":3600,\"maxGapSeconds\":60}";
  std::string answer;
  double suggest_ms = bridge_median(bridge, "suggest_gpx_offset", "{\"photoIds\":" + ids + "," + path_arg + "}", answer);
  std::printf("\n%ld photos, catalog on disk, through the page bridge\n", photos);
  std::printf("suggest_gpx_offset:      %8.1f ms  %s\n", suggest_ms, answer.c_str());
  double preview_ms = bridge_median(bridge, "preview_geotag_from_gpx", geotag_args, answer);
  std::printf("preview_geotag_from_gpx: %8.1f ms  %zu bytes\n", preview_ms, answer.size());
  // The five runs go over the same photos, so the later ones find a catalog that the first has
  // already been through.
  double apply_ms = bridge_median(bridge, "apply_geotag_from_gpx", geotag_args, answer);
  std::printf("apply_geotag_from_gpx:   %8.1f ms  %s\n", apply_ms, answer.c_str());
  std::printf("ratio (apply / preview): %.2f  (target <= 3)\n", apply_ms / preview_ms);
  // The runtime is shut down before the directory is removed, so that no task is left working on
  // files being deleted.
  runtime.shutdown();
  fs::remove_all(home);
  return 0;
}
