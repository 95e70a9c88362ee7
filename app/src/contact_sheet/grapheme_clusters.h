// Grapheme cluster boundaries as Unicode 15.1 draws them (UAX #29's extended grapheme clusters,
// with the Indic conjunct rule: a consonant, a virama and the next consonant stay together), and
// never after an invisible stacker (Khmer's coeng, Myanmar's virama, Tai Tham's sakot), whose
// consonant always follows in the same cluster. The character properties come from the table
// that scripts/generate-grapheme-table.mjs made from the Unicode Character Database 15.1.0.
// Thread-safety: plain functions of their inputs.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace phorvex {

// The byte offsets at which the grapheme clusters of a valid UTF-8 text start, followed by the
// text's size; {0} for an empty text.
std::vector<size_t> grapheme_cluster_starts(std::string_view utf8);

}  // namespace phorvex
