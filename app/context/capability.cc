#include "app/context/capability.h"

#include <algorithm>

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

}  // namespace phorvex
