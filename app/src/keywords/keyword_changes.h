// Keyword saves as changes: the keywords the user added are added and the ones the user removed
// are removed (ExifTool's "+=" and "-=") in XMP-dc:Subject and as leaves of
// XMP-lr:HierarchicalSubject. Keywords nobody touched keep their place and their spelling in the
// subject list, and keywords another program (or another photo sharing the sidecar) added there
// stay. The other copies the file holds (IPTC Keywords, Windows' XMP-microsoft:LastKeywordXMP
// and LastKeywordIPTC, and EXIF XPKeywords, one text of keywords separated by ";") end up
// holding the subject list: a keyword only such a copy held goes too, so a read of any copy
// shows what the user set. Keywords are compared without regard to letter case.
// Thread-safety: read_keyword_lists blocks on ExifTool and may run on any thread; the rest are
// pure functions.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace phorvex {

// The user's keyword edit of one photo.
struct KeywordEdit {
  // The list the file held when the keywords were edited; none when it is not known (then the
  // list the file holds at the save stands in for it).
  std::optional<std::vector<std::string>> before;
  std::vector<std::string> after;  // the photo's list in the catalog
};

// A file's keyword lists, each missing when the file doesn't hold the tag. Empty entries are
// left out (a sidecar's list holding only one hides the photo's keywords).
struct KeywordLists {
  std::optional<std::vector<std::string>> subject;       // XMP-dc:Subject
  std::optional<std::vector<std::string>> iptc;          // IPTC:Keywords
  std::optional<std::vector<std::string>> hierarchical;  // XMP-lr:HierarchicalSubject
  std::optional<std::vector<std::string>> last_xmp;      // XMP-microsoft:LastKeywordXMP
  std::optional<std::vector<std::string>> last_iptc;     // XMP-microsoft:LastKeywordIPTC
  std::optional<std::vector<std::string>> xp;            // EXIF:XPKeywords, split at ";"

  // What a read of the file lists: its XMP subject, else its IPTC keywords.
  std::vector<std::string> shown() const;
};

// Reads the lists of `path` in one ExifTool run. Throws Error as ExifTool reads do.
KeywordLists read_keyword_lists(const std::string& path);

struct KeywordWrite {
  std::vector<std::string> arguments;  // for exiftool_command_with_field_rules
  std::vector<std::string> removed;    // the keywords removed, as the user's list had them
  std::vector<std::string> result;     // what a read of the written file lists afterwards
  std::vector<std::string> iptc_added; // the keywords newly written into IPTC Keywords
};

// How the IPTC keywords are written: as changes, or (when the IPTC block is rewritten in another
// character set, so that every kept keyword is written again) as the whole new list.
enum class IptcKeywords { kChanges, kWholeList };

// The arguments that apply `edit` to a file holding `target`. For a sidecar, `photo` holds the
// photo's own lists: a sidecar without a subject list starts from what the photo shows, and one
// left without keywords gets an empty entry, which the save then makes the empty list that keeps
// the photo's from showing through (empty_keyword_list.h).
KeywordWrite keyword_write(const KeywordEdit& edit, const KeywordLists& target,
                           const std::optional<KeywordLists>& photo = std::nullopt,
                           IptcKeywords iptc = IptcKeywords::kChanges);


// The user's edit applied to `now`, the list the file holds at a rescan: what another program
// added since stays, the user's additions and removals still apply. With `before` unknown, the
// user's list as it is.
std::vector<std::string> rebase_keyword_edit(const KeywordEdit& edit, const std::vector<std::string>& now);

// True when `list` holds one of `names` (letter case aside).
bool lists_any_of(const std::vector<std::string>& list, const std::vector<std::string>& names);

}  // namespace phorvex
