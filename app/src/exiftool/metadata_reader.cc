#include "app/src/exiftool/metadata_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <type_traits>

#include "app/platform/user_messages.h"
#include "app/platform/regular_file.h"
#include "app/src/core/error.h"
#include "app/src/core/unicode_text.h"
#include "app/src/core/utf8.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/exiftool/iptc_charset.h"
#include "app/src/exiftool/tag_map.h"
#include "app/src/exiftool/unreadable_record.h"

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
  // The printed lens name the read itself gave (its configuration's PhorvexLensName, empty when
  // the file has no lens tag); none when the read ran without the configuration.
  const std::optional<std::string>* read_name;
};

bool needs_lens_fallback(const ExifData& d) { return !d.lens || looks_like_raw_lens_code(*d.lens); }

bool usable_lens_name(const std::string& name) {
  return !trim_white_space(name).empty() && !looks_like_raw_lens_code(name);
}

constexpr std::string_view kReadLensName = "PhorvexLensName";

// Takes the read's printed lens name out of the record, so that what the catalog keeps of the
// file (and the digest of it) is what ExifTool read from the file.
std::optional<std::string> take_read_lens_name(ExifValue& record) {
  if (!record.is_object()) return std::nullopt;
  auto composite = record.members().find("Composite");
  if (composite == record.members().end() || !composite->second.is_object()) return std::nullopt;
  auto name = composite->second.members().find(kReadLensName);
  if (name == composite->second.members().end()) return std::nullopt;
  std::optional<std::string> text = name->second.original_text();
  composite->second.members().erase(name);
  if (composite->second.members().empty()) record.members().erase(composite);
  return text.value_or("");
}

// Replaces missing or raw-code lens names with the printed name the read gave, or, for a read
// without it, with the names of one lens run over those files.
void apply_lens_fallback(const std::vector<LensEntry>& entries) {
  std::vector<std::string> paths;
  std::map<std::string, std::set<std::string>> args_by_key;
  for (const LensEntry& e : entries) {
    if (!needs_lens_fallback(*e.data) || !e.read_name->has_value()) continue;
    e.data->lens.reset();
    if (usable_lens_name(**e.read_name)) e.data->lens = **e.read_name;
  }
  for (const LensEntry& e : entries) {
    if (!needs_lens_fallback(*e.data) || e.read_name->has_value()) continue;
    const std::string* name = source_file(*e.record);
    if (!name) continue;
    auto& args = args_by_key[*name];
    if (args.insert(*e.path_arg).second) paths.push_back(*e.path_arg);
  }
  if (paths.empty()) return;
  std::map<std::string, std::string> names = resolve_lens_names(paths);
  for (const LensEntry& e : entries) {
    if (!needs_lens_fallback(*e.data) || e.read_name->has_value()) continue;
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

const ExifValue* group_member(const ExifValue& record, std::string_view group, std::string_view tag) {
  const ExifValue* g = record.find(group);
  return g && g->is_object() ? g->find(tag) : nullptr;
}

// The record's keywords: its XMP subject, else its IPTC keywords; none when it has neither.
std::optional<std::vector<std::string>> record_keywords(const ExifValue& record) {
  if (const ExifValue* subject = group_member(record, "XMP", "Subject")) return keyword_list(subject);
  if (const ExifValue* keywords = group_member(record, "IPTC", "Keywords")) return keyword_list(keywords);
  return std::nullopt;
}

// The sidecar's editable fields, where it has them, over the photo's. A text field the sidecar
// holds empty was cleared there: the photo's own value no longer shows.
void take_sidecar_fields(ExifData& photo, const ExifData& sidecar) {
  auto take = [](auto& mine, const auto& theirs) {
    if (!theirs) return;
    if constexpr (std::is_same_v<std::decay_t<decltype(theirs)>, std::optional<std::string>>) {
      if (theirs->empty()) {
        mine.reset();
        return;
      }
    }
    mine = theirs;
  };
  take(photo.lens, sidecar.lens);
  take(photo.focal_length, sidecar.focal_length);
  take(photo.aperture, sidecar.aperture);
  take(photo.shutter_speed, sidecar.shutter_speed);
  take(photo.iso, sidecar.iso);
  take(photo.copyright, sidecar.copyright);
  take(photo.artist, sidecar.artist);
  take(photo.gps_lat, sidecar.gps_lat);
  take(photo.gps_lon, sidecar.gps_lon);
  take(photo.date_taken, sidecar.date_taken);
  take(photo.title, sidecar.title);
  take(photo.caption, sidecar.caption);
  take(photo.rating, sidecar.rating);
  take(photo.color_label, sidecar.color_label);
}


// Reads the photos (and, with Sidecars::kRead, their sidecars) in one ExifTool run.
std::vector<BatchRead> read_files(const std::vector<std::string>& paths, Sidecars sidecars) {
  // The photos' arguments first, then each sidecar once (two photos may share one).
  std::vector<std::string> args, keys;
  for (const std::string& p : paths) {
    args.push_back(exiftool_path_arg(p));
    keys.push_back(exiftool_source_name(args.back()));
  }
  std::vector<std::optional<size_t>> sidecar_arg(paths.size());
  if (sidecars == Sidecars::kRead) {
    SidecarFinder finder;
    std::map<std::string, size_t> added;
    for (size_t i = 0; i < paths.size(); ++i) {
      std::optional<std::string> side = finder.find(paths[i]);
      if (!side) continue;
      auto [it, is_new] = added.emplace(exiftool_path_arg(*side), args.size());
      if (is_new) {
        args.push_back(it->first);
        keys.push_back(exiftool_source_name(it->first));
      }
      sidecar_arg[i] = it->second;
    }
  }
  ExifToolCommand cmd = exiftool_read_command_with_field_rules();
  cmd.arg("-j").arg("-g").arg("-n");
  for (const std::string& a : args) cmd.arg(a);
  ProcessOutput out = run(cmd);
  std::vector<ExifValue> records = parse_exiftool_records(out.stdout_bytes, out.exit_code);
  std::vector<std::optional<std::string>> read_lens_names;
  read_lens_names.reserve(records.size());
  for (ExifValue& record : records) {
    read_unmarked_iptc_as_utf8(record);
    read_lens_names.push_back(take_read_lens_name(record));
  }
  std::vector<std::optional<size_t>> match = match_records(keys, records);

  std::vector<BatchRead> result(paths.size());
  std::vector<LensEntry> lens_entries;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!match[i]) continue;
    const ExifValue& record = records[*match[i]];
    if (std::optional<std::string> reason = unreadable_record_reason(record)) {
      result[i].failure = std::move(*reason);
      continue;
    }
    MetadataRead& read = result[i].read.emplace();
    read.data = build_exif_data(record);
    std::optional<std::vector<std::string>> keywords = record_keywords(record);
    if (sidecar_arg[i] && match[*sidecar_arg[i]]) {
      const ExifValue& side = records[*match[*sidecar_arg[i]]];
      if (!unreadable_record_reason(side)) {
        take_sidecar_fields(read.data, build_exif_data(side));
        if (auto side_keywords = record_keywords(side)) keywords = std::move(side_keywords);
      }
    }
    read.keywords = std::move(keywords).value_or(std::vector<std::string>{});
  }
  // The lens run asks the photo itself, whose maker notes know the lens.
  for (size_t i = 0; i < paths.size(); ++i) {
    if (result[i].read) {
      lens_entries.push_back({&result[i].read->data, &records[*match[i]], &args[i], &read_lens_names[*match[i]]});
    }
  }
  apply_lens_fallback(lens_entries);
  return result;
}

// Why ExifTool printed no record for a path: the file system's word when it has one (the file
// vanished or can't be reached), else that ExifTool was silent about it.
std::string missing_record_reason(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return system_error_message(errno, path);
  return "exiftool returned nothing for " + lossy_utf8(path);
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::vector<std::string> keyword_list(const ExifValue* subject) {
  std::vector<std::string> keywords;
  if (!subject) return keywords;
  auto add = [&](const ExifValue& item) {
    if (auto text = item.original_text(); text && !text->empty()) keywords.push_back(std::move(*text));
  };
  if (subject->is_array()) {
    for (const ExifValue& item : subject->items()) add(item);
  } else {
    add(*subject);
  }
  return keywords;
}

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

bool looks_like_raw_lens_code(std::string_view text) {
  if (looks_like_hex_lens_id(text)) return true;
  // Decimal numbers ("44", "05", "3.5") separated by runs of spaces; at least two of them.
  size_t numbers = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    size_t digits = 0, dots = 0;
    for (; i < text.size() && text[i] != ' '; ++i) {
      if (text[i] >= '0' && text[i] <= '9') {
        ++digits;
      } else if (text[i] == '.' && digits > 0 && dots == 0) {
        ++dots;
        digits = 0;  // a fraction needs digits of its own
      } else {
        return false;
      }
    }
    if (digits == 0) return false;
    ++numbers;
  }
  return numbers >= 2;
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
  ExifToolCommand cmd = exiftool_read_command();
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
    if (lens && usable_lens_name(*lens)) {
      names.insert_or_assign(*name, std::move(*lens));
    }
  }
  return names;
}

std::vector<BatchRead> read_batch_outcomes(const std::vector<std::string>& paths, Sidecars sidecars) {
  // A file that became something else (a FIFO, a folder) since the walk fails alone: the runner
  // would refuse the whole batch for it.
  std::vector<std::string> regular;
  std::vector<size_t> positions;
  std::vector<BatchRead> result(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    struct stat st;
    if (::stat(paths[i].c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      result[i].failure = not_a_regular_file_message(lossy_utf8(paths[i]));
      continue;
    }
    regular.push_back(paths[i]);
    positions.push_back(i);
  }
  if (regular.empty()) return result;
  std::vector<BatchRead> outcomes = read_files(regular, sidecars);
  for (size_t k = 0; k < outcomes.size() && k < positions.size(); ++k) {
    BatchRead& entry = result[positions[k]];
    entry = std::move(outcomes[k]);
    if (!entry.read && entry.failure.empty()) entry.failure = missing_record_reason(paths[positions[k]]);
  }
  return result;
}

std::vector<std::optional<MetadataRead>> read_batch(const std::vector<std::string>& paths,
                                                    Sidecars sidecars) {
  std::vector<std::optional<MetadataRead>> reads;
  for (BatchRead& entry : read_batch_outcomes(paths, sidecars)) reads.push_back(std::move(entry.read));
  return reads;
}

MetadataRead read_metadata(const std::string& path, bool read_file_itself) {
  refuse_gone_file(path);
  // ExifTool would wait on a FIFO for good, holding the catalog with it.
  refuse_special_file(path);
  BatchRead outcome =
      std::move(read_files({path}, read_file_itself ? Sidecars::kIgnore : Sidecars::kRead).front());
  if (!outcome.failure.empty()) {
    throw Error("exiftool could not read " + lossy_utf8(path) + ": " + outcome.failure);
  }
  if (!outcome.read) throw Error("exiftool returned nothing for " + lossy_utf8(path));
  return std::move(*outcome.read);
}

}  // namespace phorvex
