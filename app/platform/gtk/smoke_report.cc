/*
 * Appends lines to a file named by an environment variable, which is looked up on each call; the
 * script lookup also yields nothing unless that variable is set and non-empty.
 */
#include "app/platform/gtk/smoke_report.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "app/platform/regular_file.h"
#include "app/src/core/error.h"

namespace phorvex {

namespace {

const char* report_file() {
  const char* file = std::getenv("PHORVEX_SMOKE_REPORT");
  return file && *file ? file : nullptr;
}

}  // namespace

bool smoke_reporting() { return report_file() != nullptr; }

void smoke_report(const std::string& line) {
  const char* file = report_file();
  if (!file) return;
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  // Declared after the lock, so the file is flushed and closed before the mutex is released, and
  // lines from several threads don't mix.
  std::ofstream out(file, std::ios::app);
  out << line << '\n';
}

void smoke_report_answer_ready(const std::string& label, const std::string& command, size_t bytes) {
  using namespace std::chrono;
  double now_ms = duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%.3f", now_ms);
  smoke_report(label + " answer-ready " + command + " " + stamp + " " + std::to_string(bytes));
}

std::optional<std::string> smoke_script() {
  const char* script = std::getenv("PHORVEX_SMOKE_SCRIPT");
  if (!smoke_reporting() || !script || !*script) return std::nullopt;
  try {
    return read_regular_file(script, Links::kFollow);
  } catch (const Error&) {
    // A script that fails to load counts as not configured, so the caller sees nullopt instead of
    // an Error.
    return std::nullopt;
  }
}

}  // namespace phorvex
