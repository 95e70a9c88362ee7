// IPTC text in direct-mode saves. An IPTC block names the character set of its text: a block
// without the UTF-8 marker is read as Latin, so text written into it as it is reads back as "?"
// wherever Latin has no such character. A save that writes text into such a block first copies
// the block onto itself with the marker set: its other text is converted from the character set
// it was read in (Latin, or UTF-8 written without the marker, see iptc_charset.h), and the new
// text goes in as UTF-8. The tags the save writes are left out of the copy, so a list tag
// (By-line, Keywords) gets the new value instead of the new value after the old ones.
// IPTC holds only so many bytes of some fields (64 of a title, 2,000 of a caption); there the
// writer keeps a shortened copy while XMP and EXIF hold the whole value, and the save says so.
// Pure functions; thread-safe.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/exiftool/exif_json.h"

namespace phorvex {

// True when `record` (a grouped record, as the catalog keeps it) has an IPTC block, which the
// save then writes beside XMP and EXIF. ExifTool reads the block's presence from the file's
// segments: an IPTC resource with no text in it (a Photoshop block holding an empty one) counts.
bool holds_iptc(const ExifValue& record);

// True when `record` has an IPTC block whose text is not marked as UTF-8.
bool iptc_needs_utf8(const ExifValue& record);

// One text value a save writes.
struct WrittenText {
  std::string_view key;  // the editable field's key
  std::string_view text;
};

// The arguments that go before a write's changes to convert the file's IPTC block to UTF-8 (see
// above): its text is read as UTF-8 when `text_is_utf8`, else as Latin. The IPTC tags of `texts`
// are left out of the copy, and with `keywords_rewritten` (the changes write the IPTC keywords as
// a whole list) the block's own keywords too.
std::vector<std::string> iptc_utf8_arguments(bool keywords_rewritten, bool text_is_utf8,
                                             std::span<const WrittenText> texts);

// True when the unmarked IPTC text of the file at `path` is UTF-8 (iptc_charset.h). Blocks on
// one ExifTool run; a file it can't read counts as Latin.
bool unmarked_iptc_is_utf8(const std::string& path);

// True when one of `texts` has a copy in IPTC.
bool has_iptc_copy(std::span<const WrittenText> texts);

// The warnings of a write that puts `texts` and the keywords `keywords` into an IPTC block: one
// for each value longer than IPTC holds, naming the field and the limit.
std::vector<std::string> iptc_cut_warnings(std::span<const WrittenText> texts,
                                           const std::vector<std::string>& keywords);

}  // namespace phorvex
