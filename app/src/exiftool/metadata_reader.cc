#include "app/src/exiftool/metadata_reader.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "app/platform/regular_file.h"
#include "app/src/core/error.h"
#include "app/src/core/unicode_text.h"
#include "app/src/core/utf8.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/exiftool/tag_map.h"

namespace phorvex {

namespace {

// A record's "SourceFile" text, or nullptr.
const std::string* source_file(const ExifValue& record) {
  const ExifValue* v = record.find("SourceFile");
  return v && v->is_text() ? &v->string_value() : nullptr;
}

ProcessOutput run(const ExifToolCommand& cmd) {
  try {
    return cmd.output();
  } catch (const ProcessStartError& e) {
    throw Error(run_failure_message(e));
  }
}

// For each path (by its SourceFile key), the index of its record. Paths that share a key (the
// same file twice, or names that differ only in invalid bytes) take that key's records in order
// when there are exactly as many; otherwise none of them gets one.
std::vector<std::optional<size_t>> match_records(const std::vector<std::string>& keys,
                                                 const std::vector<ExifValue>& records) {
  std::map<std::string_view, std::vector<size_t>> by_key;
  for (size_t r = 0; r < records.size(); ++r) {
    if (const std::string* name = source_file(records[r])) by_key[*name].push_back(r);
  }
  std::map<std::string_view, std::vector<size_t>> paths_by_key;
  for (size_t i = 0; i < keys.size(); ++i) paths_by_key[keys[i]].push_back(i);

  std::vector<std::optional<size_t>> match(keys.size());
  for (const auto& [key, path_indexes] : paths_by_key) {
    auto found = by_key.find(key);
    if (found == by_key.end() || found->second.size() != path_indexes.size()) continue;
    for (size_t k = 0; k < path_indexes.size(); ++k) match[path_indexes[k]] = found->second[k];
  }
  return match;
}

struct LensEntry {
  ExifData* data;
  const ExifValue* record;
  const std::string* path_arg;
};

bool needs_lens_fallback(const ExifData& d) { return !d.lens || looks_like_hex_lens_id(*d.lens); }

// Replaces missing or raw-number lens names with the names of one lens run over those files.
void apply_lens_fallback(const std::vector<LensEntry>& entries) {
  std::vector<std::string> paths;
  std::map<std::string, std::set<std::string>> args_by_key;
  for (const LensEntry& e : entries) {
    if (!needs_lens_fallback(*e.data)) continue;
    const std::string* name = source_file(*e.record);
    if (!name) continue;
    auto& args = args_by_key[*name];
    if (args.insert(*e.path_arg).second) paths.push_back(*e.path_arg);
  }
  if (paths.empty()) return;
  std::map<std::string, std::string> names = resolve_lens_names(paths);
  for (const LensEntry& e : entries) {
    if (!needs_lens_fallback(*e.data)) continue;
    e.data->lens.reset();
    const std::string* name = source_file(*e.record);
    if (!name) continue;
    auto args = args_by_key.find(*name);
    // A key shared by two different files can't say whose lens it is.
    if (args == args_by_key.end() || args->second.size() != 1) continue;
    auto found = names.find(*name);
    if (found != names.end()) e.data->lens = found->second;
  }
}

std::vector<std::string> keyword_list(const ExifValue* subject) {
  std::vector<std::string> keywords;
  if (!subject) return keywords;
  if (subject->is_array()) {
    for (const ExifValue& item : subject->items()) {
      if (auto text = item.original_text()) keywords.push_back(std::move(*text));
    }
  } else if (auto text = subject->original_text()) {
    keywords.push_back(std::move(*text));
  }
  return keywords;
}

// The keyword run: empty on any failure.
std::vector<std::string> read_keywords(const std::string& target_arg) {
  ExifToolCommand cmd = exiftool_command_inner();
  cmd.arg("-j").arg("-XMP-dc:Subject").arg(target_arg);
  try {
    ProcessOutput out = cmd.output();
    if (!is_valid_utf8(out.stdout_bytes)) return {};
    ExifValue records = parse_exif_json(out.stdout_bytes);
    if (!records.is_array() || records.items().empty()) return {};
    return keyword_list(records.items().front().find("Subject"));
  } catch (const std::exception&) {
    return {};
  }
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::string exiftool_source_name(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    // Well-formed characters other than the noncharacters U+FFFE and U+FFFF are kept.
    Utf8Char ch = decode_utf8_at(s, i);
    if (ch.valid && ch.code_point != 0xFFFE && ch.code_point != 0xFFFF) {
      out.append(s.substr(i, ch.length));
      i += ch.length;
    } else {
      out.push_back('?');
      ++i;
    }
  }
  return out;
}

std::string exiftool_path_arg(const std::string& path) {
  if (!path.empty() && path.front() == '-') return "./" + path;
  return path;
}

bool looks_like_hex_lens_id(std::string_view text) {
  size_t pieces = 0;
  size_t start = 0;
  while (true) {
    size_t end = text.find(' ', start);
    std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (piece.size() != 2 || !is_hex_digit(piece[0]) || !is_hex_digit(piece[1])) return false;
    ++pieces;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return pieces >= 4;
}

std::vector<ExifValue> parse_exiftool_records(const std::string& stdout_bytes, int exit_code) {
  std::string text = lossy_utf8(stdout_bytes);
  if (exit_code != 0 && trim_white_space(text).empty()) return {};
  ExifValue parsed;
  try {
    parsed = parse_exif_json(text);
  } catch (const Error& e) {
    throw Error(std::string("failed to parse exiftool output: ") + e.what());
  }
  if (!parsed.is_array()) throw Error("failed to parse exiftool output: expected a JSON array");
  return std::move(parsed.items());
}

std::map<std::string, std::string> resolve_lens_names(const std::vector<std::string>& paths) {
  ExifToolCommand cmd = exiftool_command_inner();
  for (const char* a : {"-j", "-g", "-LensID", "-LensType", "-Lens", "-LensSpec", "-LensInfo"}) cmd.arg(a);
  for (const std::string& p : paths) cmd.arg(p);
  std::map<std::string, std::string> names;
  std::vector<ExifValue> records;
  try {
    ProcessOutput out = cmd.output();
    records = parse_exiftool_records(out.stdout_bytes, out.exit_code);
  } catch (const std::exception&) {
    return names;
  }
  for (const ExifValue& record : records) {
    const std::string* name = source_file(record);
    if (!name) continue;
    TagMap map = flatten_groups(record);
    std::optional<std::string> lens = get_str(map, {"LensID", "LensType", "Lens", "LensSpec", "LensInfo"});
    if (lens && !trim_white_space(*lens).empty() && !looks_like_hex_lens_id(*lens)) {
      names.insert_or_assign(*name, std::move(*lens));
    }
  }
  return names;
}

std::vector<std::optional<ExifData>> read_batch(const std::vector<std::string>& paths) {
  // A file that became something else (a FIFO, a folder) since the walk fails alone: the runner
  // would refuse the whole batch for it.
  std::vector<std::string> regular;
  std::vector<size_t> positions;
  for (size_t i = 0; i < paths.size(); ++i) {
    struct stat st;
    if (::stat(paths[i].c_str(), &st) == 0 && !S_ISREG(st.st_mode)) continue;
    regular.push_back(paths[i]);
    positions.push_back(i);
  }
  if (regular.size() != paths.size()) {
    std::vector<std::optional<ExifData>> result(paths.size());
    if (regular.empty()) return result;
    std::vector<std::optional<ExifData>> read = read_batch(regular);
    for (size_t k = 0; k < read.size() && k < positions.size(); ++k) result[positions[k]] = std::move(read[k]);
    return result;
  }
  std::vector<std::string> args, keys;
  for (const std::string& p : paths) {
    args.push_back(exiftool_path_arg(p));
    keys.push_back(exiftool_source_name(args.back()));
  }
  ExifToolCommand cmd = exiftool_command_with_config();
  cmd.arg("-j").arg("-g").arg("-n");
  for (const std::string& a : args) cmd.arg(a);
  ProcessOutput out = run(cmd);
  std::vector<ExifValue> records = parse_exiftool_records(out.stdout_bytes, out.exit_code);

  std::vector<std::optional<size_t>> match = match_records(keys, records);
  std::vector<std::optional<ExifData>> result(paths.size());
  std::vector<LensEntry> lens_entries;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!match[i]) continue;
    result[i] = build_exif_data(records[*match[i]]);
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    if (result[i]) lens_entries.push_back({&*result[i], &records[*match[i]], &args[i]});
  }
  apply_lens_fallback(lens_entries);
  return result;
}

std::string sidecar_path(const std::string& path) {
  return std::filesystem::path(path).replace_extension("xmp").string();
}

MetadataRead read_metadata(const std::string& path, bool read_file_itself) {
  std::string target = path;
  if (!read_file_itself) {
    std::string sidecar = sidecar_path(path);
    struct stat st;
    if (::stat(sidecar.c_str(), &st) == 0) target = sidecar;
  }
  // ExifTool would wait on a FIFO for good, holding the catalog with it.
  refuse_special_file(target);
  std::string target_arg = exiftool_path_arg(target);
  ExifToolCommand cmd = exiftool_command_with_config();
  cmd.arg("-j").arg("-g").arg("-n").arg(target_arg);
  ProcessOutput out = run(cmd);
  std::vector<ExifValue> records = parse_exiftool_records(out.stdout_bytes, out.exit_code);
  if (records.empty()) throw Error("exiftool returned nothing for " + lossy_utf8(target));

  MetadataRead read;
  read.data = build_exif_data(records.front());
  apply_lens_fallback({{&read.data, &records.front(), &target_arg}});
  read.keywords = read_keywords(target_arg);
  return read;
}

}  // namespace phorvex
