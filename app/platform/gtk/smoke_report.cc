#include "app/platform/gtk/smoke_report.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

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
  std::ofstream out(file, std::ios::app);
  out << line << '\n';
}

std::optional<std::string> smoke_script() {
  const char* script = std::getenv("PHORVEX_SMOKE_SCRIPT");
  if (!smoke_reporting() || !script || !*script) return std::nullopt;
  std::ifstream in(script);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace phorvex
