// Error: an ordinary failure whose message goes to the user unchanged (a command's error text).
// Anything thrown that is not an Error is an internal fault.
// Thread-safety: a plain exception value, safe to throw and copy on any thread.
#pragma once

#include <stdexcept>
#include <string>

namespace phorvex {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace phorvex
