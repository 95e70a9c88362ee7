/*
 * Matches a URL against four case-sensitive prefixes and requires text after the prefix, so a bare
 * "tel:" is refused.
 */
#include "app/platform/url_rules.h"

namespace phorvex {

bool is_openable_url(std::string_view url) {
  static constexpr std::string_view kPrefixes[] = {"mailto:", "tel:", "http://", "https://"};
  for (std::string_view prefix : kPrefixes) {
    if (url.size() > prefix.size() && url.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

}  // namespace phorvex
