// Which tags each editable field is made of. A field is every tag the reader may take it from: a
// value saved updates the field's tags together (ExifTool's MWG composites keep EXIF, IPTC and XMP
// in step), and a clear removes them all, so the library after a rescan, ExifTool, exiv2 and
// other programs read what the user saved. In a sidecar the field is one XMP tag.
// Commands that use these names run with exiftool_command_with_field_rules (the MWG module
// loaded): then a plain name ("Copyright") reaches the MWG composite and every tag of that name.
// Constant data; thread-safe.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace phorvex {

struct FieldTags {
  std::string_view key;    // the editable field's key ("title")
  std::string_view label;  // the field's name in messages ("Title")
  // Flattened tag names the reader takes the field from, first present wins.
  std::vector<std::string_view> read;
  // Direct mode: the tags a value is written to.
  std::vector<std::string_view> write;
  // Direct mode: tags written beside `write` only where the file already holds them, each with
  // the family-0 group that must be in the file's record ("IPTC:ObjectName" needs "IPTC").
  struct WhereHeld {
    std::string_view tag;
    std::string_view group;
    std::string_view held_tag;  // the tag name inside that group
  };
  std::vector<WhereHeld> write_where_held;
  // Direct mode, and the sidecar's own copies: the tags a clear removes.
  std::vector<std::string_view> clear;
  // The sidecar's tag for the field.
  std::string_view sidecar;
  // Whether an empty text in the sidecar stands for "cleared" and hides the photo's own value.
  bool sidecar_empty_clears = false;
};

// One entry per editable field, in the order saving writes them.
std::span<const FieldTags> field_tags();

// The entry of `key`, or nullptr.
const FieldTags* field_tags_of(std::string_view key);

// Windows keeps the rating as a percentage too (EXIF and XMP-microsoft RatingPercent), written
// where the file holds one: 1, 25, 50, 75, 99 for one to five stars, 0 for none.
int rating_percent(int64_t stars);

}  // namespace phorvex
