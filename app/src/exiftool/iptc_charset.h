// The character set of IPTC text. An IPTC block names its character set with a marker
// (CodedCharacterSet); without it ExifTool reads the text as Latin. Many programs write UTF-8
// without the marker, which then reads as "CafÃ© crÃ¨me". Text whose bytes are valid UTF-8 with
// at least one multi-byte character is all but never meant as Latin, so such a block is read as
// UTF-8.
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/src/exiftool/exif_json.h"

namespace phorvex {

// True when `latin_texts` (IPTC values as read with the Latin character set) are, byte for
// byte, UTF-8: every one is valid UTF-8 once its characters are taken back to Latin bytes, and
// at least one holds a multi-byte character.
bool latin_texts_are_utf8(const std::vector<std::string>& latin_texts);

// A grouped record (read with -g) whose IPTC block has no UTF-8 marker and whose text is UTF-8
// by the rule above gets that text as UTF-8, and so do the composite tags ExifTool made of it.
// Other records stay as they are.
void read_unmarked_iptc_as_utf8(ExifValue& record);

}  // namespace phorvex
