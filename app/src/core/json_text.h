// JsonText: a command's answer already serialised as JSON text, so large answers are written once
// as a stream and passed through unchanged.
// Thread-safety: a plain value.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace phorvex {

struct JsonText {
  std::string text;
};

inline JsonText to_json_text(const nlohmann::ordered_json& value) { return JsonText{value.dump()}; }

}  // namespace phorvex
