// What each metadata tag is. Every tag a file may hold has one role: the editable field it is a
// copy of (title, caption, keywords flat or as a hierarchy, creator and credit, copyright,
// rating, colour label, date taken, lens, exposure settings, coordinates), or people (face-region
// names, persons shown or heard), other positions (altitude, the rest of a GPS block), place
// names, serial numbers, the owner, the device and software that made the file, or structure
// (what the picture needs to be shown right: sizes, resolutions, orientation, colour, offsets,
// develop settings, a gain map's own data). A tag the program knows nothing about has none.
//
// Tags of the namespaces this table lists are known by group and name: there, a name the table
// doesn't give has no role ("SubjectDistance" in EXIF is no keyword). Tags of namespaces nobody
// listed (a program's own XMP namespace, maker notes, a PNG text chunk) are known by their names
// alone: "*Keyword*", "*Subject*", "*Person*", "*Author*", "*Latitude", "*Location*", "*Serial*",
// and so on.
//
// A save looks for a field's old values only in the tags of the field's role and writes no tag of
// another role; a strip removes every tag of its group's roles. The tables of where the program
// writes a field (field_tags.h) and what a strip names stay apart: this one only says what a tag is.
// Pure functions over constant tables; thread-safe.
#pragma once

#include <optional>
#include <string_view>

#include "app/src/editing/tag_value_search.h"

namespace phorvex {

enum class TagRole {
  kNone,              // a tag nobody listed whose name says nothing
  kTitle,
  kCaption,
  kKeywords,          // flat keyword lists
  kKeywordHierarchy,  // "Places|France|Paris", "Places/Paris", structured keyword trees
  kCreator,           // creator and credit: author, by-line, credit line, source, caption writer
  kCopyright,         // copyright notices and usage rights
  kRating,            // ratings, percentages included
  kColorLabel,
  kDateTaken,
  kLens,
  kFocalLength,
  kAperture,
  kExposure,
  kIso,
  kLatitude,
  kLongitude,
  kPosition,          // the rest of a location measured: altitude, GPS times, directions
  kPeople,            // face-region names, persons shown, heard or portrayed
  kPlace,             // place names: city, state, country, sub-location, a location shown
  kSerial,            // serial numbers of the body, the lens, the camera
  kOwner,             // the camera owner's name
  kDevice,            // camera and software identity: make, model, software, toolkit versions
  kStructure,         // what the picture needs: sizes, resolutions, orientation, colour, offsets
};

// The role of `tag` (a record's key split by parse_tag_key). The document the tag lives in
// doesn't count: a thumbnail's or gain map's tags are what their names say.
TagRole tag_role(const TagName& tag);

// The role of the copies of the editable field `key` ("title", "rating", "gpsLat"), or none for
// a key that isn't one.
std::optional<TagRole> field_role(std::string_view key);

// A short name of the role for messages and test output ("keywords", "place").
std::string_view role_name(TagRole role);

}  // namespace phorvex
