// The tag map: one ExifTool record's groups flattened into tag name -> value with a fixed
// precedence, and the value helpers the metadata rules are built from.
// Pure functions; thread-safe. A TagMap points into its record, which must outlive it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/src/exiftool/exif_json.h"

namespace phorvex {

using TagMap = std::map<std::string, const ExifValue*, std::less<>>;

// Every group but "XMP", "IPTC", "EXIF", "Composite", "MakerNotes" (and "SourceFile") in name
// order, then "MakerNotes", "IPTC", "XMP", "EXIF", "Composite"; a later group's tag replaces an
// earlier one. A record that isn't an object gives an empty map.
TagMap flatten_groups(const ExifValue& record);

// As above, but the composite group's tags named in `leave_out` are not taken: the same name
// from the other groups stands.
TagMap flatten_groups(const ExifValue& record, std::initializer_list<std::string_view> leave_out);

// The value under the first of `keys` present in the map, as its original text (a number or a
// boolean as written). None when no key is present or the first present one holds null, a list
// or an object; later keys are not tried once an earlier one is present.
std::optional<std::string> get_str(const TagMap& map, std::initializer_list<std::string_view> keys);

std::optional<std::string> get_str(const TagMap& map, const std::vector<std::string_view>& keys);

// As get_str, but only a text value counts: a number under the first present key gives none.
std::optional<std::string> get_text(const TagMap& map, std::initializer_list<std::string_view> keys);

std::optional<std::string> get_text(const TagMap& map, const std::vector<std::string_view>& keys);

// The last two numbers of a text such as "0 0 6016 4016", rounded, when both are above 0.
std::optional<std::pair<int64_t, int64_t>> last_two(const TagMap& map, std::string_view key);

// Two integer values above 0 under the width and height keys.
std::optional<std::pair<int64_t, int64_t>> pair(const TagMap& map, std::string_view width_key,
                                                std::string_view height_key);

// The map's value under `key`, or nullptr.
const ExifValue* tag(const TagMap& map, std::string_view key);

// Splits valid UTF-8 text at runs of Unicode White_Space.
std::vector<std::string_view> split_white_space(std::string_view text);

// A finite number that rounds (halves away from zero) into a signed 64-bit integer, rounded;
// none for anything else (inf, NaN, values beyond 64 bits).
std::optional<int64_t> round_to_int64(double value);

}  // namespace phorvex
