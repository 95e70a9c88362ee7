/*
 * Turns a sidecar's keyword list of empty entries into one empty bag by matching and splicing the
 * XMP text, then replaces the file only when such a list was found.
 */
#include "app/src/keywords/empty_keyword_list.h"

#include <sys/stat.h>

#include <cstring>
#include <regex>

#include "app/platform/user_messages.h"
#include "app/platform/regular_file.h"
#include "app/src/core/error.h"

namespace phorvex {

namespace {

const std::regex& empty_entries() {
  // One or more self-closing entries must fill the whole bag; a single entry with text in it
  // prevents the match.
  static const std::regex kList(R"(<dc:subject>\s*<rdf:Bag>(\s*<rdf:li\s*/>)+\s*</rdf:Bag>\s*</dc:subject>)");
  return kList;
}

const std::regex& empty_list() {
  static const std::regex kList(R"(<dc:subject>\s*<rdf:Bag\s*/>\s*</dc:subject>)");
  return kList;
}

// Written in a form that empty_list() matches, so holds_empty_keyword_list is true of the spliced
// text.
constexpr const char* kEmptyList = "<dc:subject>\n   <rdf:Bag/>\n  </dc:subject>";

}  // namespace

bool holds_empty_keyword_list(std::string_view xmp) {
  return std::regex_search(xmp.begin(), xmp.end(), empty_list());
}

std::optional<std::string> with_empty_keyword_list(std::string_view xmp) {
  std::match_results<std::string_view::const_iterator> found;
  if (!std::regex_search(xmp.begin(), xmp.end(), found, empty_entries())) return std::nullopt;
  std::string out(xmp.begin(), found[0].first);
  out += kEmptyList;
  out.append(found[0].second, xmp.end());
  return out;
}

void empty_sidecar_keyword_list(const std::string& path) {
  const std::string xmp = read_regular_file(path, Links::kFollow);
  std::optional<std::string> emptied = with_empty_keyword_list(xmp);
  if (!emptied) return;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw Error(path + ": " + system_error_message(errno, path));
  Replacement how;
  // The mask drops the file type bits and keeps the permission bits.
  how.mode = st.st_mode & 07777;
  how.group = st.st_gid;
  if (int error = replace_file_atomically(path, *emptied, how)) throw Error(path + ": " + system_error_message(error, path));
}

}  // namespace phorvex
