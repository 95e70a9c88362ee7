/*
 * Turns one parsed record into a single name-to-value table and reads typed values back out of it.
 * Both flatten_groups overloads let each merged group overwrite the ones before it, so the order
 * of merging is the precedence. The readers look keys up through tag() and then apply their own
 * type and range checks. The table holds addresses inside the record, so the record must also stay
 * unmodified while a map is in use.
 */
#include "app/src/exiftool/tag_map.h"

#include <cmath>

#include "app/src/core/number_text.h"
#include "app/src/core/unicode_text.h"
#include "app/src/core/utf8.h"

namespace phorvex {

namespace {

// Lowest rank first: the second pass walks this array in order and the last writer wins. The same
// array keeps these groups out of the first pass, so a name added here needs no other change.
constexpr std::string_view kLateGroups[] = {"MakerNotes", "IPTC", "XMP", "EXIF", "Composite"};

// "SourceFile" counts as late but is not in the array, so neither pass ever takes it.
bool is_late_group(std::string_view name) {
  if (name == "SourceFile") return true;
  for (std::string_view g : kLateGroups) {
    if (name == g) return true;
  }
  return false;
}

// A null or non-object group adds nothing, which lets callers pass the result of find() unchecked.
// The loop must bind by reference, or &value would point at a copy that is gone after the step.
void merge(TagMap& map, const ExifValue* group) {
  if (!group || !group->is_object()) return;
  for (const auto& [name, value] : group->members()) map.insert_or_assign(name, &value);
}

}  // namespace

TagMap flatten_groups(const ExifValue& record) {
  TagMap map;
  if (!record.is_object()) return map;
  for (const auto& [name, group] : record.members()) {
    if (!is_late_group(name)) merge(map, &group);
  }
  for (std::string_view g : kLateGroups) merge(map, record.find(g));
  return map;
}

// The names are skipped while merging rather than erased afterwards, because erasing would also
// lose the value an earlier group supplied. With GPSLongitude 1.5 in EXIF and -1.5 in Composite,
// leaving it out gives 1.5.
TagMap flatten_groups(const ExifValue& record, std::initializer_list<std::string_view> leave_out) {
  TagMap map;
  if (!record.is_object()) return map;
  for (const auto& [name, group] : record.members()) {
    if (!is_late_group(name)) merge(map, &group);
  }
  for (std::string_view g : kLateGroups) {
    const ExifValue* group = record.find(g);
    if (g != "Composite" || !group || !group->is_object()) {
      merge(map, group);
      continue;
    }
    for (const auto& [name, value] : group->members()) {
      bool left_out = false;
      for (std::string_view l : leave_out) left_out |= name == l;
      if (!left_out) map.insert_or_assign(name, &value);
    }
  }
  return map;
}

// A key that holds a JSON null still gives a non-null pointer; nullptr means the key is absent.
const ExifValue* tag(const TagMap& map, std::string_view key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : it->second;
}

// An empty text is a present value too, so it is returned and ends the search.
std::optional<std::string> get_str(const TagMap& map, std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys) {
    if (const ExifValue* v = tag(map, key)) return v->original_text();
  }
  return std::nullopt;
}

std::optional<std::string> get_str(const TagMap& map, const std::vector<std::string_view>& keys) {
  for (std::string_view key : keys) {
    if (const ExifValue* v = tag(map, key)) return v->original_text();
  }
  return std::nullopt;
}

// The inner return ends the search at a non-text value instead of moving on to the next key.
std::optional<std::string> get_text(const TagMap& map, const std::vector<std::string_view>& keys) {
  for (std::string_view key : keys) {
    if (const ExifValue* v = tag(map, key)) {
      if (v->is_text()) return v->string_value();
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<std::string> get_text(const TagMap& map, std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys) {
    if (const ExifValue* v = tag(map, key)) {
      if (v->is_text()) return v->string_value();
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// The pieces are views into `text`, which must outlive them. A run of spaces gives no empty piece,
// since a piece is closed only when one is open.
std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> pieces;
  size_t i = 0, start = 0;
  bool in_piece = false;
  while (i < text.size()) {
    // Keeps the byte where this character begins, because `i` has moved past it by the time a
    // piece is cut.
    size_t at = i;
    Utf8Char c = decode_utf8_at(text, i);
    i += c.length;
    bool space = is_unicode_white_space(c.code_point);
    if (space && in_piece) pieces.push_back(text.substr(start, at - start));
    if (!space && !in_piece) start = at;
    in_piece = !space;
  }
  if (in_piece) pieces.push_back(text.substr(start));
  return pieces;
}

std::optional<int64_t> round_to_int64(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  double r = std::round(value);
  // 2^63 is exact as a double; every double below it converts without overflow.
  if (r >= 9223372036854775808.0 || r < -9223372036854775808.0) return std::nullopt;
  return static_cast<int64_t>(r);
}

// Pieces that are not numbers are dropped before counting: "3:2 6000 4000" leaves 6000 and 4000,
// while "6000x4000" is one unparsable piece and gives none.
std::optional<std::pair<int64_t, int64_t>> last_two(const TagMap& map, std::string_view key) {
  const ExifValue* v = tag(map, key);
  if (!v || !v->is_text()) return std::nullopt;
  std::vector<double> numbers;
  for (std::string_view piece : split_white_space(v->string_value())) {
    if (auto d = parse_double(piece)) numbers.push_back(*d);
  }
  if (numbers.size() < 2) return std::nullopt;
  double a = numbers[numbers.size() - 2], b = numbers.back();
  // Written as a negation so that NaN, which fails every comparison, is rejected as well.
  if (!(a > 0 && b > 0)) return std::nullopt;
  auto w = round_to_int64(a), h = round_to_int64(b);
  if (!w || !h) return std::nullopt;
  return std::make_pair(*w, *h);
}

// Nothing is rounded here, unlike in last_two: a value without an integer reading gives none for
// the whole pair.
std::optional<std::pair<int64_t, int64_t>> pair(const TagMap& map, std::string_view width_key,
                                                std::string_view height_key) {
  const ExifValue* w = tag(map, width_key);
  const ExifValue* h = tag(map, height_key);
  if (!w || !h) return std::nullopt;
  auto wi = w->integer_value(), hi = h->integer_value();
  if (!wi || !hi || *wi <= 0 || *hi <= 0) return std::nullopt;
  return std::make_pair(*wi, *hi);
}

}  // namespace phorvex
