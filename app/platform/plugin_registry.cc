#include "app/platform/plugin_registry.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/platform/regular_file.h"
#include "app/src/core/error.h"

namespace fs = std::filesystem;

namespace phorvex {
namespace {

const char* election_word(PluginRegistration::Election e) {
  switch (e) {
    case PluginRegistration::Election::kUse: return "use";
    case PluginRegistration::Election::kIgnore: return "ignore";
    case PluginRegistration::Election::kNone: break;
  }
  return "none";
}

bool parse_election(const std::string& word, PluginRegistration::Election& out) {
  if (word == "use") out = PluginRegistration::Election::kUse;
  else if (word == "ignore") out = PluginRegistration::Election::kIgnore;
  else if (word == "none") out = PluginRegistration::Election::kNone;
  else return false;
  return true;
}

char election_mark(PluginRegistration::Election e) {
  switch (e) {
    case PluginRegistration::Election::kUse: return '+';
    case PluginRegistration::Election::kIgnore: return '-';
    case PluginRegistration::Election::kNone: break;
  }
  return ' ';
}

bool plain_field(const std::string& text) {
  return !text.empty() && text.find_first_of("\t\r\n") == std::string::npos;
}

}  // namespace

PluginRegistry PluginRegistry::load(const fs::path& file) {
  PluginRegistry registry;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return registry;
    throw Error("couldn't read " + file.string() + ": " + std::strerror(errno));
  }
  std::string line;
  while (std::getline(in, line)) {
    // election TAB id TAB path
    size_t first = line.find('\t');
    size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos) continue;
    PluginRegistration entry;
    if (!parse_election(line.substr(0, first), entry.election)) continue;
    entry.id = line.substr(first + 1, second - first - 1);
    entry.path = line.substr(second + 1);
    if (plain_field(entry.id) && plain_field(entry.path)) registry.entries_.push_back(entry);
  }
  return registry;
}

void PluginRegistry::save(const fs::path& file) const {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) throw Error("couldn't create " + file.parent_path().string() + ": " + ec.message());
  std::string text;
  for (const PluginRegistration& e : entries_) {
    text += std::string(election_word(e.election)) + "\t" + e.id + "\t" + e.path + "\n";
  }
  if (int error = replace_file_atomically(file.string(), text)) {
    throw Error("couldn't write " + file.string() + ": " + std::strerror(error));
  }
}

void PluginRegistry::add(const std::string& id, const std::string& path) {
  if (!plain_field(id) || !plain_field(path)) {
    throw Error("an identifier or path may not be empty or hold a tab or line break");
  }
  for (const PluginRegistration& e : entries_) {
    if (e.id == id && e.path == path) return;
  }
  entries_.push_back(PluginRegistration{id, path, PluginRegistration::Election::kNone});
}

bool PluginRegistry::elect(const std::string& id, PluginRegistration::Election election) {
  bool found = false;
  for (PluginRegistration& e : entries_) {
    if (e.id != id) continue;
    e.election = election;
    found = true;
  }
  return found;
}

std::string PluginRegistry::listing(const std::string& id) const {
  std::ostringstream out;
  for (const PluginRegistration& e : entries_) {
    if (!id.empty() && e.id != id) continue;
    out << election_mark(e.election) << "    " << e.id << '\t' << e.path << '\n';
  }
  return out.str();
}

}  // namespace phorvex
