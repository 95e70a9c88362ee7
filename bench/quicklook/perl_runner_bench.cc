// The embedded Perl runner against a bare interpreter over the same argument lists. Each sample
// file is inspected through the plug-in's core with run_exiftool installed behind a hook that keeps
// every run's argument list and time; right after, each of those lists runs again through a bare
// interpreter (alloc, construct, parse, run, destruct, free, with standard output and error on
// /dev/null: no capture files, no saved signal dispositions, no lock). Prints ms per run for both,
// by argument list and in all, their ratio (what the runner adds of its own), the inspection's time
// outside its runs, and where a bare run's time goes.
// ./build/bench_perl_runner [files]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/src/exiftool/exiftool_command.h"
#include "bench/bench_support.h"
#include "quicklook/core/inspect.h"
#include "quicklook/core/perl.h"

namespace fs = std::filesystem;
using phorvex::ProcessOutput;
using phorvex::bench::seconds_since;
using phorvex::quicklook::Perl;
using phorvex::quicklook::PerlInterpreter;
using Clock = std::chrono::steady_clock;

namespace {

struct TimedRun {
  std::vector<std::string> script_and_args;
  double seconds = 0;
};
std::vector<TimedRun> timed_runs;

ProcessOutput timed_runner(const std::vector<std::string>& script_and_args) {
  auto start = Clock::now();
  ProcessOutput out = phorvex::quicklook::run_exiftool(script_and_args);
  timed_runs.push_back({script_and_args, seconds_since(start)});
  return out;
}

// Seconds spent in each step of one bare run.
struct Phases {
  double construct = 0, parse = 0, run = 0, destruct = 0, free = 0;
  double total() const { return construct + parse + run + destruct + free; }
  void add(const Phases& p) {
    construct += p.construct, parse += p.parse, run += p.run, destruct += p.destruct, free += p.free;
  }
};

Phases bare_run(const Perl& perl, const std::vector<std::string>& script_and_args, int quiet) {
  std::vector<std::string> storage{"perl"};
  storage.insert(storage.end(), script_and_args.begin(), script_and_args.end());
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int kept_out = ::dup(1), kept_err = ::dup(2);
  ::dup2(quiet, 1);
  ::dup2(quiet, 2);
  Phases p;
  auto start = Clock::now();
  PerlInterpreter* interpreter = perl.perl_alloc();
  perl.Perl_set_context(interpreter);
  perl.perl_construct(interpreter);
  p.construct = seconds_since(start);
  start = Clock::now();
  bool parsed =
      perl.perl_parse(interpreter, phorvex::quicklook::xs_init, static_cast<int>(argv.size() - 1), argv.data(), nullptr) == 0;
  p.parse = seconds_since(start);
  start = Clock::now();
  if (parsed) perl.perl_run(interpreter);
  p.run = seconds_since(start);
  start = Clock::now();
  perl.perl_destruct(interpreter);
  p.destruct = seconds_since(start);
  start = Clock::now();
  perl.perl_free(interpreter);
  perl.Perl_set_context(nullptr);
  p.free = seconds_since(start);
  ::dup2(kept_out, 1);
  ::dup2(kept_err, 2);
  ::close(kept_out);
  ::close(kept_err);
  return p;
}

// ExifTool's arguments between the script and the file, the configuration file by its name only.
std::string argument_list_name(const std::vector<std::string>& script_and_args) {
  std::string name;
  for (size_t i = 1; i + 1 < script_and_args.size(); ++i) {
    if (i > 5) return name + " ...";
    bool config = i > 1 && script_and_args[i - 1] == "-config";
    name += (name.empty() ? "" : " ") + (config ? fs::path(script_and_args[i]).filename().string() : script_and_args[i]);
  }
  return name;
}

struct Totals {
  size_t runs = 0;
  double runner = 0, bare = 0;
};

void print_totals(const char* label, const Totals& t) {
  double runs = static_cast<double>(t.runs);
  std::printf("  %4zu runs: runner %6.1f ms, bare %6.1f ms, ratio %.3f  %s\n", t.runs, t.runner / runs * 1000,
              t.bare / runs * 1000, t.runner / t.bare, label);
}

}  // namespace

int main(int argc, char** argv) {
  size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 62;
  std::vector<fs::path> samples;
  for (const auto& entry : fs::directory_iterator(PHORVEX_FIXTURES_DIR)) {
    std::string ext = entry.path().extension().string();
    if (ext != ".gpx" && ext != ".xmp") samples.push_back(entry.path());
  }
  std::sort(samples.begin(), samples.end());
  const fs::path script = fs::path(PHORVEX_BINARY_DIR) / "quicklook" / "resources" / "exiftool" / "exiftool";
  phorvex::BUNDLED_EXIFTOOL_PATH.set(script.string());
  phorvex::EXIFTOOL_RUNNER.set(&timed_runner);
  const std::optional<Perl>& perl = phorvex::quicklook::LOADED_PERL.get();
  int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (!perl || quiet < 0) {
    std::fprintf(stderr, "the system Perl library could not be loaded\n");
    return 1;
  }

  std::map<std::string, Totals> by_list;
  Totals all;
  Phases phases;
  double inspect_seconds = 0;
  for (size_t i = 0; i < count; ++i) {
    timed_runs.clear();
    auto start = Clock::now();
    phorvex::quicklook::inspect_envelope(samples[i % samples.size()].string());
    inspect_seconds += seconds_since(start);
    for (const TimedRun& run : timed_runs) {
      Phases p = bare_run(*perl, run.script_and_args, quiet);
      phases.add(p);
      for (Totals* t : {&by_list[argument_list_name(run.script_and_args)], &all}) {
        t->runs += 1;
        t->runner += run.seconds;
        t->bare += p.total();
      }
    }
  }
  double files = static_cast<double>(count), runs = static_cast<double>(all.runs);
  std::printf("in-process runs of %zu inspections against a bare interpreter over the same argument lists:\n", count);
  for (const auto& [name, totals] : by_list) print_totals(name.c_str(), totals);
  print_totals("all", all);
  std::printf("inspection outside its runs: %.2f ms per file\n", (inspect_seconds - all.runner) / files * 1000);
  std::printf("a bare run: construct %.1f ms, parse %.1f, run %.1f, destruct %.1f, free %.1f\n",
              phases.construct / runs * 1000, phases.parse / runs * 1000, phases.run / runs * 1000,
              phases.destruct / runs * 1000, phases.free / runs * 1000);
  return 0;
}
