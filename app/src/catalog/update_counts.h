// UpdateCounts: the answer of bulk commands that change many photos and report per-photo
// failures as a count ({"updated", "failed"}). A command that a request to stop (quit_request.h)
// ended before its last photo keeps what it changed and answers one more key, "stopped", saying
// how far it came. Plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/platform/quit_request.h"

namespace phorvex {

struct UpdateCounts {
  uint64_t updated = 0;
  uint64_t failed = 0;
  std::optional<std::string> stopped;

  // Asked before photo `done` (counting from 0) of `total`: true, with `stopped` set, when the
  // process is quitting and the `work` ("edit", "geotag", ...) ends here.
  bool stop_requested(std::string_view work, uint64_t done, uint64_t total) {
    if (!quit_requested()) return false;
    stopped = stopped_after(work, done, total, "photos");
    return true;
  }

  nlohmann::ordered_json to_json() const {
    nlohmann::ordered_json answer{{"updated", updated}, {"failed", failed}};
    if (stopped) answer["stopped"] = *stopped;
    return answer;
  }
};

}  // namespace phorvex
