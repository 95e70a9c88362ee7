// The standard reason phrases of HTTP status codes ("Too Many Requests" for 429).
// Pure function; thread-safe.
#pragma once

#include <optional>
#include <string_view>

namespace phorvex {

// The registered phrase of `status`, or none for a code without one.
std::optional<std::string_view> http_reason_phrase(long status);

}  // namespace phorvex
