// How the preview's panel writes numbers, names and dates. Never follows the process locale: the
// decimal separator is always a full stop.
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "quicklook/preview_records.h"

namespace phorvex::preview::format {

// Rounded to `decimals` places, halves away from zero; an integral result inside the signed
// 64-bit range without a decimal point (8, 50), any other the shortest text that reads back as the
// same value (2.8, 1e+20).
std::string number(double value, int decimals = 1);

// The camera name from make and model: the model alone when it starts with the make's first
// word (case-insensitive), else "make model"; none when both are blank.
std::optional<std::string> camera(const InspectedFile& file);

// "2023:07:14 18:22:05" -> "2023-07-14 18:22:05"; none without a date.
std::optional<std::string> date_text(const std::optional<std::string>& date_taken);

// "1/250s", "2.5s"; none for 0 (no reciprocal to show).
std::optional<std::string> shutter(double seconds);

// "532 B", "24.6 KB", "24.6 MB", "1.25 GB" (powers of 1000).
std::string file_size(uint64_t bytes);

// printf-style fixed decimals in the C locale ("%.4f" with 4).
std::string fixed(double value, int decimals);

}  // namespace phorvex::preview::format
