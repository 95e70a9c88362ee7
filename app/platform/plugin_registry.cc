/*
 * Keeps plug-in registrations as an ordered list in memory and moves them to and from a text file
 * of tab-separated lines. Loading parses the file into a new registry, adding and electing change
 * only the list, and saving writes the whole list back, so a change reaches the disk only when the
 * caller saves. A folder is checked on disk before it is added, and folders are compared by
 * resolved path, not by spelling.
 */
#include "app/platform/plugin_registry.h"

#include <sys/stat.h>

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

// Inverse of election_word. An unknown word leaves `out` untouched and makes load drop the line.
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

// The file has no escaping, so a tab or line break inside a field would shift or split its line
// when read back.
bool plain_field(const std::string& text) {
  return !text.empty() && text.find_first_of("\t\r\n") == std::string::npos;
}

}  // namespace

PluginRegistry PluginRegistry::load(const fs::path& file) {
  PluginRegistry registry;
  struct stat st;
  // Only ENOENT means there is no registry yet; other stat failures go on to the read instead of
  // passing for an empty list.
  if (::stat(file.c_str(), &st) != 0 && errno == ENOENT) return registry;
  // Read without waiting: a FIFO in the registry's place is refused, not waited on.
  std::string text;
  try {
    text = read_regular_file(file.string(), Links::kFollow);
  } catch (const Error& e) {
    throw Error("couldn't read " + file.string() + ": " + e.what());
  }
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // election TAB id TAB path
    size_t first = line.find('\t');
    // Passing npos along lets one test cover both tabs; npos + 1 would wrap to 0 and search from
    // the start again.
    size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos) continue;
    PluginRegistration entry;
    if (!parse_election(line.substr(0, first), entry.election)) continue;
    // With "use", tab, "ab", tab, "/p", first is 3 and second is 6, so the id is the 2 characters
    // from 4 and the path starts at 7.
    entry.id = line.substr(first + 1, second - first - 1);
    entry.path = line.substr(second + 1);
    // A third tab ends up in the path, so such a line is dropped here.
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

std::optional<std::string> plugin_folder_problem(const fs::path& path) {
  const std::string lead = "not a plug-in folder: " + path.string() + ": ";
  // stat and directory listings never wait, whatever is at the path (a FIFO included).
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return lead + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return lead + "not a folder";
  std::error_code ec;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".so") continue;
    std::error_code type_ec;
    // Follows links, so a link to a regular file counts as a library. The separate type_ec keeps
    // one unreadable entry from ending the scan.
    if (it->is_regular_file(type_ec)) return std::nullopt;
  }
  // A failed listing also ends the loop, so it must be told apart from a folder that was read
  // through without a match.
  if (ec) return lead + ec.message();
  return lead + "it holds no plug-in library";
}

namespace {

// The folder as it will be stored and compared: absolute, with links and "." and ".." resolved.
std::string registered_form(const std::string& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return path;
  fs::path resolved = fs::weakly_canonical(absolute, ec);
  return (ec ? absolute.lexically_normal() : resolved).string();
}

}  // namespace

void PluginRegistry::add(const std::string& id, const std::string& given_path) {
  if (!plain_field(id) || !plain_field(given_path)) {
    throw Error("an identifier or path may not be empty or hold a tab or line break");
  }
  if (std::optional<std::string> problem = plugin_folder_problem(given_path)) throw Error(*problem);
  const std::string path = registered_form(given_path);
  // Checked again because resolving a link can bring in a tab or line break that the given path
  // did not have.
  if (!plain_field(path)) throw Error("an identifier or path may not be empty or hold a tab or line break");
  // The first registration of (id, folder) stays; copies saved by older tools go.
  bool seen = false;
  // Stored paths are resolved again too, since a loaded entry may name the folder through a link.
  // Of two matches, the first sets `seen` and stays, with its election; the second finds it set
  // and is erased.
  std::erase_if(entries_, [&](const PluginRegistration& e) {
    if (e.id != id || registered_form(e.path) != path) return false;
    if (seen) return true;
    seen = true;
    return false;
  });
  if (!seen) entries_.push_back(PluginRegistration{id, path, PluginRegistration::Election::kNone});
}

bool PluginRegistry::elect(const std::string& id, PluginRegistration::Election election) {
  bool found = false;
  // Goes on after a match because one identifier may be registered for several folders.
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
