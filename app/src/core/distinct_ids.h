// A list of ids as the user means it: each id once, where it first stands. A page may send the
// same photo twice (a selection built from two views); a bulk command does each photo once.
// Pure function; thread-safe.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace phorvex {

inline std::vector<int64_t> distinct_ids(const std::vector<int64_t>& ids) {
  std::vector<int64_t> out;
  std::unordered_set<int64_t> seen;
  out.reserve(ids.size());
  for (int64_t id : ids) {
    if (seen.insert(id).second) out.push_back(id);
  }
  return out;
}

}  // namespace phorvex
