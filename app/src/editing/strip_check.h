// Strip lists and the strip check. Each strip choice covers one group of metadata wherever it
// lives: in every tag family, in the pictures an MPF file carries after its first, in a
// thumbnail that carries metadata of its own and in C2PA blocks. The ExifTool arguments that
// remove a group and the read-back that proves it gone use the same lists here. What a picture
// needs to show as it did (orientation, colour profile, the layout of its image data) is never
// part of a strip.
//
// ExifTool cannot remove single maker-note tags (a serial number inside the maker notes stays),
// nor the base EXIF or the maker notes of several raw formats (a DNG keeps its IFD0 artist and
// camera serial after "-all="), and it says so only as a "[minor]" warning or not at all. So the
// copy is read back after stripping (embedded pictures included), and a copy that still holds
// anything of a stripped group fails.
//
// The lists only say where to write. The read-back counts every tag of a stripped group's roles
// (tag_roles.h) wherever it lives: a keyword in another program's namespace, a latitude or a
// place in a namespace nobody listed, a PNG author. It also looks for the original's values of
// the stripped groups in every tag of the copy that isn't structure, in every group, namespace
// and document (unknown tags included): keywords and the names of creators, artists and people;
// coordinates within about ten metres and place names; serial numbers, in the copy's bytes too.
// A toolkit's version string and a gain map's own XMP are no metadata of the photo. A tag found that way goes in the
// second run by its group and name, or with its whole namespace or segment when ExifTool knows no
// tag of it there.
// Thread-safety: no shared state; the reads block (ExifTool runs).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/editing/edit_records.h"
#include "app/src/editing/tag_value_search.h"

namespace phorvex {

// The document of the main picture as ExifTool's family 3 names it; embedded pictures are
// "Doc2", "Doc3", ...; kThumbnailDocument stands for the EXIF thumbnail's own metadata.
inline constexpr const char* kMainDocument = "Main";
inline constexpr const char* kThumbnailDocument = "Thumbnail";

// One tag still in the copy, named by its groups as ExifTool's "-G0:1:3" reads them.
struct LeftoverTag {
  std::string family0;   // "MakerNotes", "EXIF", "XMP", ...
  std::string family1;   // "Canon", "IFD0", "XMP-dc", ...
  std::string name;      // "SerialNumber"
  std::string document = kMainDocument;
  // Found by the original's value of a stripped group (`group` says which, as the message names
  // it), not by the lists.
  bool by_value = false;
  std::string group;

  // A C2PA block's boxes are numbered as documents too, but belong to the main picture.
  bool embedded() const { return document != kMainDocument && family0 != "JUMBF"; }
};

// The ExifTool arguments that strip the chosen groups from a copy named `filename` ("-overwrite_original"
// and "-m" first, so a file with minor faults ExifTool can work around is still stripped); empty
// when nothing is to be stripped. For a HEIC or AVIF file "everything" is "-all=" alone: single
// EXIF deletions beside it make ExifTool keep the whole EXIF item of a phone's file; what stays
// goes in the second run.
std::vector<std::string> strip_arguments(const StripOptionsInput& strip, std::string_view filename = "");

// The original's values of the groups a strip removes, to be looked for in the copy.
struct StripValues {
  std::vector<Needle> needles;
  std::vector<std::string> groups;   // per needle: the group it belongs to, as messages name it
  std::vector<std::string> serials;  // serial numbers long enough to look for in the copy's bytes
  std::vector<std::string> camera;   // "everything": the camera's make and model
  bool empty() const { return needles.empty() && serials.empty() && camera.empty(); }
};

// The values of the groups `strip` removes in `original` (one record read as read_whole reads
// it), by the same lists strip_arguments uses and the groups' roles: keywords and the names of
// credit and people; coordinates and place names; serial numbers.
StripValues strip_values(const nlohmann::ordered_json& original, const StripOptionsInput& strip);

// True when a strip looks for the original's values in its copy.
bool strip_needs_values(const StripOptionsInput& strip);

// One file read whole the way the read-back reads it ("-j -a -G0:1:3 -ee -u -n"): every group
// and document, unknown tags included, numbers as numbers. Throws Error("couldn't read the copy
// back: …").
nlohmann::ordered_json read_whole(const std::string& file);

// The tags of one ExifTool record (read with -j -a -G0:1:3 -ee) that belong to a group `strip`
// removes, by the same lists strip_arguments hands to ExifTool. GPS covers every position,
// altitude and direction (EXIF, XMP with the drone namespaces, IPTC-Extension locations, maker
// notes, a C2PA block that carries a location) and the place names of IPTC and XMP; serial
// numbers cover body, lens and internal serials and the camera owner's name; keywords and credit
// cover keywords, categories, people, creators, rights and copyright notices in every family and
// in other programs' lists; "everything" covers those, the maker notes and every descriptive tag
// (captions, dates, names, camera, software), never the orientation, the colour profile or how
// the image data is laid out. Tags with an empty text value hold nothing and are not counted.
std::vector<LeftoverTag> leftover_tags(const nlohmann::ordered_json& record, const StripOptionsInput& strip);

// True when a JPEG stream (a thumbnail's bytes) carries metadata segments of its own (EXIF or
// XMP, Photoshop/IPTC, a comment).
bool jpeg_carries_metadata(std::string_view jpeg);

// The EXIF thumbnail of a JPEG file, where the IFD1 of its first EXIF block points; nothing when
// the file is no JPEG, has no EXIF block before its image data, or the pointers lead outside it.
std::optional<std::string_view> exif_thumbnail_of_jpeg(std::string_view file);

// The reason for an outcome whose copy still holds `left` (not empty): each group with the tags
// that stay in it, and why ExifTool left them.
std::string leftover_message(const std::vector<LeftoverTag>& left, const StripOptionsInput& strip);

// What the read-back of a copy found: the tags it still holds of the stripped groups, and whether
// it is a raw file (whose base EXIF holds its image).
struct ReadBack {
  std::vector<LeftoverTag> left;
  std::vector<std::string> serials_in_bytes;  // serial numbers the copy's bytes still hold
  bool raw_file = false;
  // Text of the photo that ExifTool can't remove from this kind of file and no strip choice
  // promises to (a raw file's header, a Photoshop file's version resource): said, not refused.
  std::vector<std::string> kept_text;

  bool clean() const { return left.empty() && serials_in_bytes.empty(); }
};

// Reads `copy` back, embedded pictures and the thumbnail included, and answers what it still
// holds of the groups `strip` removes, by the lists and by `values` (the original's). Throws
// Error with the reason when the copy can't be read.
ReadBack read_stripped_copy(const std::string& copy, const StripOptionsInput& strip, const StripValues& values = {});

// The tags of `record` (read as read_whole reads) holding one of `values`, other than those in
// `left` already; tags the lists put in a group `strip` keeps are left alone.
std::vector<LeftoverTag> tags_holding_values(const nlohmann::ordered_json& record, const StripOptionsInput& strip,
                                             const StripValues& values, const std::vector<LeftoverTag>& left);

// The reason for a copy whose bytes still hold `serials`, with what `left` names.
std::string leftover_message(const ReadBack& back, const StripOptionsInput& strip);

// The warning for text the copy keeps that ExifTool can't remove (ReadBack::kept_text).
std::string kept_text_warning(const std::vector<std::string>& kept);

// Whether ExifTool can write (so delete) tag `name` of group `family1`; asked once per group, a
// thread waiting only for the groups it asks about.
using WritableTag = bool (*)(const std::string& family1, const std::string& name);
bool exiftool_writes(const std::string& family1, const std::string& name);

// The ExifTool arguments of a second run over what the first left: embedded pictures (MPF
// pictures with the data after the main picture, the thumbnail) and C2PA blocks go whole; other
// tags of the main picture one by one, except in a raw file; tags found by value by their group
// and name, or their whole XMP namespace or segment when `writable` says ExifTool knows no such
// tag; the camera's make and model, which the first run keeps, once no maker notes stay (see
// strip_arguments). Empty when nothing of it can be removed that way.
std::vector<std::string> second_run_arguments(const std::vector<LeftoverTag>& left, bool raw_file,
                                              WritableTag writable = exiftool_writes);

// The arguments that remove, in the strip's own run, the tags of `original` (the copy read whole
// before the strip) that hold the original's values where no list looks, as second_run_arguments
// would remove them after it (without its leading "-overwrite_original" and "-m"); so a copy whose
// values sit only there is clean at its first read-back. Empty for "everything", whose single
// deletions beside "-all=" make ExifTool keep a phone's whole EXIF item: what it leaves goes in the
// second run.
std::vector<std::string> by_value_arguments(const nlohmann::ordered_json& original, const StripOptionsInput& strip,
                                            const StripValues& values, WritableTag writable = exiftool_writes);

}  // namespace phorvex
