// Texts as the contact sheet draws them: on one line (each line break, tab or other control
// character is one space), valid UTF-8 (bytes that are not, and noncharacters, print as U+FFFD)
// in NFC, so that a letter and its accents typed apart (file names from other systems often are)
// shape as the one letter they stand for; and measured and cut in grapheme clusters, the
// characters a reader sees (a letter with its vowel signs and marks, an emoji sequence, a flag),
// never inside one.
// Thread-safety: plain functions of their inputs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace phorvex {

// Whether a valid UTF-8 text has only characters from U+0020 to U+02FF but for the C1 controls
// (Latin letters, digits, common punctuation and symbols): such a text is drawn as it is, each of
// its characters is a grapheme cluster of its own, and every script run of it is Latin.
bool is_plain_text(std::string_view utf8);

// The text made valid UTF-8 without noncharacters, composed (NFC) and put on one line without
// control characters.
std::string drawable_text(std::string_view text);

// The byte offsets at which the grapheme clusters of a valid UTF-8 text start, followed by the
// text's size; {0} for an empty text (grapheme_clusters.h).
std::vector<size_t> cluster_boundaries(std::string_view utf8);

}  // namespace phorvex
