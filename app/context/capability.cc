/*
 * Answers yes or no to requests from pages by comparing them with the constant lists of the
 * header. capability_allows needs both a known window and a listed facility, while the two URL
 * functions judge an address by its text alone and are independent of each other. No state is kept
 * between calls.
 */
#include "app/context/capability.h"

#include <algorithm>
#include <string>

#include "app/src/core/percent_decode.h"

namespace phorvex {

bool capability_covers_window(std::string_view window_label) {
  return std::find(kCapabilityWindows.begin(), kCapabilityWindows.end(), window_label) !=
         kCapabilityWindows.end();
}

bool capability_allows(std::string_view window_label, std::string_view facility) {
  return capability_covers_window(window_label) &&
         std::find(kAllowedShellFacilities.begin(), kAllowedShellFacilities.end(), facility) !=
             kAllowedShellFacilities.end();
}

bool opener_url_in_scope(std::string_view url) {
  return std::any_of(kOpenerUrlScope.begin(), kOpenerUrlScope.end(),
                     [&](std::string_view prefix) { return url.starts_with(prefix); });
}

namespace {

// A field name of a mailto query, percent-decoded and in lower case (ASCII).
std::string field_name(std::string_view text) {
  std::string name;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // An escape needs two characters after the '%', so a cut-off "%6" at the end stays as written.
    // For "%61" the digits 6 and 1 give 6 * 16 + 1 = 97, which is 'a'.
    int hi = c == '%' && i + 2 < text.size() ? hex_digit_value(text[i + 1]) : -1;
    int lo = hi >= 0 ? hex_digit_value(text[i + 2]) : -1;
    if (lo >= 0) {
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    name.push_back(c);
  }
  return name;
}

}  // namespace

bool mailto_attaches_file(std::string_view url) {
  if (!url.starts_with("mailto:")) return false;
  size_t question = url.find('?');
  if (question == std::string_view::npos) return false;
  std::string_view query = url.substr(question + 1);
  while (true) {
    size_t amp = query.find('&');
    std::string_view field = query.substr(0, amp);
    // Only the text before the first '=' is the name, so "subject=attach" yields "subject" and
    // does not match. A field without '=' is taken whole, since substr accepts npos as a length.
    std::string name = field_name(field.substr(0, field.find('=')));
    // Blanks around the name are dropped by some mail programs.
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(0, 1);
    if (name == "attach" || name == "attachment") return true;
    if (amp == std::string_view::npos) return false;
    query = query.substr(amp + 1);
  }
}

}  // namespace phorvex
