// UpdateCounts: the answer of bulk commands that change many photos and report per-photo
// failures as a count ({"updated", "failed"}). Plain value.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

namespace phorvex {

struct UpdateCounts {
  uint64_t updated = 0;
  uint64_t failed = 0;

  nlohmann::ordered_json to_json() const {
    return nlohmann::ordered_json{{"updated", updated}, {"failed", failed}};
  }
};

}  // namespace phorvex
