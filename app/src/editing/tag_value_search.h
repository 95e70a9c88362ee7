// Finding values in a file's metadata by what they are, not by where a list says they live. A
// read-back after a write asks "does any tag, in any group or namespace, still hold this old
// value?": other programs keep their own copies (XMP-digiKam:TagsList, XMP-mediapro:CatalogSets,
// XMP-acdsee:Categories, XMP-lr:HierarchicalSubject, Windows' XP and LastKeyword lists, tags
// of programs nobody listed), so every tag of the record is looked at.
//
// The record is one element of ExifTool's JSON answer read with "-j -a -G1" (keys such as
// "XMP-dc:Subject"), "-G0:1" ("XMP:XMP-dc:Subject", "IPTC:Keywords") or "-G0:1:3"
// ("XMP:XMP-dc:Main:Subject", "IPTC:Doc1:Keywords"); any of them may carry a document ("Main",
// "Doc1", "Doc1-2", ...). Values are read as ExifTool prints them without "-n" or with it.
//
// How a needle matches a tag's value (each element of a JSON array on its own; surrounding white
// space and NUL padding, which XP and IPTC values carry, never count):
// - kText: the whole value equals the needle, letter case included (a caption "Paris" and
//   "paris" are two values).
// - kListElement: a keyword. The value, or one of its components, equals the needle without
//   regard to letter case (full Unicode folding). Keywords are compared that way because the
//   programs that keep keyword lists do: the catalog merges keywords that differ only in case,
//   and a removed "Beach" left as "beach" in another program's list would come back on the next
//   read. Components are the parts of a hierarchy ("Places|Paris", "Places/Paris"), of an XP
//   list ("a;b") and the text of each element of an XML list (XMP-acdsee:Categories holds
//   "<Categories><Category ...>Places<Category ...>Paris</Category>...").
//   A leaf needle (hierarchy_leaf) is a keyword of a hierarchy: an entry holds it only as its
//   last level ("Places|France|Paris" holds "Paris", not "France"), an XML list only as the text
//   of an element holding no other element.
// - kNumber: the value (a JSON number, or a text that starts with a number such as "34.0 mm"
//   or a fraction "1/250") equals the needle when both are rounded to `decimals` places. Signs
//   are ignored: a file's own GPS block holds a coordinate without sign, its hemisphere apart.
//   A needle made with number_near matches instead every value within `within` of it (a
//   coordinate a few centimetres off, across a rounding step).
// A needle may be limited to tags of certain names (`names`, compared exactly, any group); empty
// means every tag. Tags of the groups that describe the file rather than hold metadata (ExifTool's
// own, System, File, Composite) are never searched; the caller filters the rest as it needs.
// Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace phorvex {

// A tag as the record's key names it. Groups the key doesn't carry are empty; `family0` is
// filled from `family1` where ExifTool names both alike ("IPTC") or the name says it
// ("XMP-dc" is XMP).
struct TagName {
  std::string key;       // the record's key as it was: "XMP:XMP-dc:Main:Subject"
  std::string family0;   // "XMP", "EXIF", "IPTC", "MakerNotes", ...; may be empty
  std::string family1;   // "XMP-dc", "IFD0", "IPTC", "Canon", ...
  std::string document;  // "Main", "Doc1", ...; empty when the key names none
  std::string name;      // "Subject"

  // "XMP-dc:Subject", or "Doc1:XMP-dc:Subject" for a tag of an embedded document: the tag as a
  // message names it and as an ExifTool argument writes it (the document aside).
  std::string group_and_name() const;
};

// Splits a record key into its groups and name.
TagName parse_tag_key(std::string_view key);

struct Needle {
  enum class Kind { kText, kListElement, kNumber };
  Kind kind = Kind::kText;
  std::string text;           // kText, kListElement
  double number = 0;          // kNumber
  int decimals = 0;           // kNumber: places compared
  bool leaf_only = false;     // kListElement: only a hierarchy's last level counts
  double within = 0;          // kNumber: when above 0, the distance that still matches
  bool any_part = false;      // kText, kListElement: a part of a text split at "," or ";" matches too
  std::vector<std::string> names;  // tag names the needle is limited to; empty: every tag

  static Needle whole_text(std::string text);
  static Needle list_element(std::string text);
  static Needle hierarchy_leaf(std::string text);
  static Needle number_to(double number, int decimals);
  static Needle number_near(double number, double within);
};

// One tag holding one needle.
struct TagHit {
  TagName tag;
  size_t needle = 0;             // index into the needles given
  nlohmann::ordered_json value;  // the tag's whole value as the record has it
};

// Every tag of `record` holding one of `needles`, in the record's order (a tag holding two
// needles is listed once for each). A record that isn't an object holds nothing.
std::vector<TagHit> find_tag_values(const nlohmann::ordered_json& record, std::span<const Needle> needles);

// True when `value` (one tag's value from a record) holds `needle`, by the rules above; the tag's
// name is not looked at.
bool value_holds(const nlohmann::ordered_json& value, const Needle& needle);

// The components of a list value's text, as kListElement compares them: the text itself, then
// its hierarchy and XP-list parts, or an XML list's element texts; each trimmed, empty ones left
// out and each text once.
std::vector<std::string> list_components(std::string_view text);

// A list value's text with the entries holding `needle` (kListElement) taken out, for writing
// the rest back: an XP list "a;b;c" without "b" gives "a;c"; a hierarchy that holds the needle
// ("Places|Paris" for "Paris"; at any level, or as its last one for a leaf needle) goes whole, so
// an empty text is answered; an XML list loses each entry (an element inside its root element)
// that holds the needle.
std::string without_list_element(std::string_view text, const Needle& needle);

}  // namespace phorvex
