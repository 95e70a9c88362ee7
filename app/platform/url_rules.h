// The opener's rule for URLs the page may hand to the system: only "mailto:", "tel:", "http://"
// and "https://" (exact, lower-case prefixes). Thread-safety: pure function.
#pragma once

#include <string_view>

namespace phorvex {

bool is_openable_url(std::string_view url);

}  // namespace phorvex
