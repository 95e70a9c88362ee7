// Natural order of file names, as the Inspector lists a folder: runs of ASCII digits compare by
// value (as text, so any length works), other characters by their full Unicode lower-case mapping
// (independent of the process locale). Names that differ only in letter case compare equal, so a
// stable sort keeps their listing order.
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace phorvex {

// The maximal run of ASCII digits of `text` starting at byte `pos` (empty when none).
std::string_view read_digit_run(std::string_view text, size_t pos);

// Orders two paths by their last components: negative, zero or positive.
int compare_natural(const std::string& a, const std::string& b);

}  // namespace phorvex
