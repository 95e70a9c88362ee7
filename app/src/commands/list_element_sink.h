// ListElementSink: takes the elements of one list argument one at a time while the argument text
// is parsed (parse_command_args), so that a long list is decoded as it comes and never held whole
// as JSON values.
// Thread-safety: one per call, used by the thread that parses the call's arguments.
#pragma once

#include <nlohmann/json.hpp>

namespace phorvex {

class ListElementSink {
 public:
  virtual ~ListElementSink() = default;
  // The argument's value is a list: whatever an earlier value under the same key gave is
  // forgotten (the last value of a repeated key stands).
  virtual void begin() = 0;
  // One element of the list, parsed on its own.
  virtual void element(const nlohmann::json& value) = 0;
  // The argument's value is not a list, or the key was given again: it is read from the
  // argument object as any other.
  virtual void forget() = 0;
};

}  // namespace phorvex
