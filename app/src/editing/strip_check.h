// Strip check: what an export copy still holds of the groups the user asked to strip. ExifTool
// cannot remove single maker-note tags (a serial number inside the maker notes stays), nor the
// base EXIF or the maker notes of several raw formats (a DNG keeps its IFD0 artist and camera
// serial after "-all="), and it says so only as a "[minor]" warning or not at all. So the copy is
// read back after stripping, and a copy that still holds anything of a stripped group fails.
// Thread-safety: no shared state; blocking (one ExifTool read).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/src/editing/edit_records.h"

namespace phorvex {

// One tag still in the copy, named by its groups as ExifTool's "-G0:1" reads them.
struct LeftoverTag {
  std::string family0;  // "MakerNotes", "EXIF", "XMP", ...
  std::string family1;  // "Canon", "IFD0", "XMP-dc", ...
  std::string name;     // "SerialNumber"
};

// The tags of one ExifTool record (read with -j -a -G0:1 -e) that belong to a group `strip`
// removes: GPS tags; tags named "...SerialNumber"; maker-note tags; the credit and keyword tags;
// with "everything", those and the camera owner's name. Tags with an empty text value hold
// nothing and are not counted.
std::vector<LeftoverTag> leftover_tags(const nlohmann::ordered_json& record, const StripOptionsInput& strip);

// The reason for an outcome whose copy still holds `left` (not empty): each group with the tags
// that stay in it, and why ExifTool left them.
std::string leftover_message(const std::vector<LeftoverTag>& left, const StripOptionsInput& strip);

// Reads `copy` back; throws Error with leftover_message when something of a stripped group stays,
// or with the reason when the copy can't be read back.
void check_stripped_copy(const std::string& copy, const StripOptionsInput& strip);

}  // namespace phorvex
