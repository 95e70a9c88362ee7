#include "app/src/editing/strip_check.h"

#include <algorithm>
#include <array>
#include <optional>

#include "app/src/core/error.h"
#include "app/src/core/unicode_text.h"
#include "app/src/core/utf8.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/exiftool/metadata_reader.h"

namespace phorvex {

namespace {

// The groups a copy is checked for, in the order a tag is counted under the first one it fits.
enum class Kind { kSerialNumbers, kGps, kKeywordsAndCredit, kOwnerName, kMakerNotes };
constexpr std::array<Kind, 5> kKinds = {Kind::kSerialNumbers, Kind::kGps, Kind::kKeywordsAndCredit,
                                        Kind::kOwnerName, Kind::kMakerNotes};

// How many tags of one group the message names before it counts the rest.
constexpr size_t kNamedPerGroup = 5;

const char* label(Kind kind) {
  switch (kind) {
    case Kind::kSerialNumbers: return "serial numbers";
    case Kind::kGps: return "GPS data";
    case Kind::kKeywordsAndCredit: return "keywords and credit";
    case Kind::kOwnerName: return "the camera owner's name";
    case Kind::kMakerNotes: return "maker notes";
  }
  return "";
}

bool asked(Kind kind, const StripOptionsInput& strip) {
  if (strip.everything) return true;
  switch (kind) {
    case Kind::kSerialNumbers: return strip.serial_numbers;
    case Kind::kGps: return strip.gps;
    case Kind::kKeywordsAndCredit: return strip.keywords_and_credit;
    case Kind::kOwnerName: return false;
    case Kind::kMakerNotes: return strip.maker_notes;
  }
  return false;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

bool fits(Kind kind, const LeftoverTag& tag) {
  switch (kind) {
    case Kind::kSerialNumbers: return lower(tag.name).ends_with("serialnumber");
    case Kind::kGps: return tag.family1 == "GPS" || tag.name.starts_with("GPS");
    case Kind::kKeywordsAndCredit:
      return tag.name == "Copyright" || tag.name == "Artist" || tag.name == "By-line" ||
             tag.name == "Keywords" ||
             (tag.family1 == "XMP-dc" && (tag.name == "Creator" || tag.name == "Subject"));
    case Kind::kOwnerName: return tag.name.find("OwnerName") != std::string::npos;
    case Kind::kMakerNotes: return tag.family0 == "MakerNotes";
  }
  return false;
}

// The first requested group `tag` belongs to, if any.
std::optional<Kind> group_of(const LeftoverTag& tag, const StripOptionsInput& strip) {
  for (Kind kind : kKinds) {
    if (asked(kind, strip) && fits(kind, tag)) return kind;
  }
  return std::nullopt;
}

// A value that carries something: not an empty (or blank) text, not an empty list.
bool holds_something(const nlohmann::ordered_json& value) {
  if (value.is_string()) return !trim_white_space(value.get<std::string>()).empty();
  if (value.is_array()) {
    return std::any_of(value.begin(), value.end(), [](const nlohmann::ordered_json& v) { return holds_something(v); });
  }
  return !value.is_null();
}

// "A, B or C".
std::string joined_as_alternatives(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
    text += items[i];
  }
  return text;
}

}  // namespace

std::vector<LeftoverTag> leftover_tags(const nlohmann::ordered_json& record, const StripOptionsInput& strip) {
  std::vector<LeftoverTag> left;
  if (!record.is_object()) return left;
  for (const auto& [key, value] : record.items()) {
    const size_t first = key.find(':');
    const size_t second = first == std::string::npos ? std::string::npos : key.find(':', first + 1);
    if (second == std::string::npos) continue;  // SourceFile
    LeftoverTag tag{key.substr(0, first), key.substr(first + 1, second - first - 1), key.substr(second + 1)};
    if (tag.family0 == "File" || tag.family0 == "ExifTool" || tag.family0 == "Composite") continue;
    if (!holds_something(value) || !group_of(tag, strip)) continue;
    left.push_back(std::move(tag));
  }
  return left;
}

std::string leftover_message(const std::vector<LeftoverTag>& left, const StripOptionsInput& strip) {
  std::vector<std::string> groups;
  for (Kind kind : kKinds) {
    std::vector<std::string> names;
    for (const LeftoverTag& tag : left) {
      if (group_of(tag, strip) == kind) names.push_back(tag.family1 + ":" + tag.name);
    }
    if (names.empty()) continue;
    std::string shown;
    for (size_t i = 0; i < std::min(names.size(), kNamedPerGroup); ++i) shown += (i ? ", " : "") + names[i];
    if (names.size() > kNamedPerGroup) shown += " and " + std::to_string(names.size() - kNamedPerGroup) + " more";
    groups.push_back(std::string(label(kind)) + " (" + shown + ")");
  }

  const bool whole_maker_notes = strip.everything || strip.maker_notes;
  bool single_maker_tags = false, maker_notes = false, base_exif = false, other = false;
  for (const LeftoverTag& tag : left) {
    if (tag.family0 == "MakerNotes") {
      (whole_maker_notes ? maker_notes : single_maker_tags) = true;
    } else if (tag.family0 == "EXIF") {
      base_exif = true;
    } else {
      other = true;
    }
  }
  // "single maker-note tags, nor the maker notes or the base EXIF of this kind of file"
  std::vector<std::string> of_the_format;
  if (maker_notes) of_the_format.emplace_back("the maker notes");
  if (base_exif) of_the_format.emplace_back("the base EXIF");
  if (other) of_the_format.emplace_back("some other tags");
  std::string reason = single_maker_tags ? "single maker-note tags" : "";
  if (!of_the_format.empty()) {
    if (!reason.empty()) reason += ", nor ";
    reason += joined_as_alternatives(of_the_format) + " of this kind of file";
  }

  std::string text = "still in the copy: ";
  for (size_t i = 0; i < groups.size(); ++i) text += (i ? ", " : "") + groups[i];
  return text + "; ExifTool cannot remove " + reason;
}

void check_stripped_copy(const std::string& copy, const StripOptionsInput& strip) {
  ProcessOutput out;
  try {
    out = exiftool_command_inner().arg("-j").arg("-a").arg("-G0:1").arg("-e").arg(exiftool_path_arg(copy)).output();
  } catch (const ProcessStartError& e) {
    throw Error("couldn't read the copy back: " + run_failure_message(e));
  }
  // In the file's order, so the message names the tags as ExifTool lists them.
  nlohmann::ordered_json records = nlohmann::ordered_json::parse(out.stdout_bytes, nullptr, false);
  if (!records.is_array() || records.empty()) {
    const std::string why = lossy_utf8(out.stderr_bytes);
    throw Error("couldn't read the copy back: " +
                std::string(why.empty() ? "no answer from exiftool" : trim_white_space(why)));
  }
  std::vector<LeftoverTag> left = leftover_tags(records.front(), strip);
  if (!left.empty()) throw Error(leftover_message(left, strip));
}

}  // namespace phorvex
