#include "app/src/commands/command_args.h"

#include "app/src/core/error.h"
#include "app/src/core/utf8.h"

namespace phorvex {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape starting at `at`, or -1.
int escaped_unit(const std::string& text, size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  int unit = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    int digit = hex_value(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

// Whether a "\u" escape in the text is half of a surrogate pair without its other half.
bool has_unpaired_surrogate(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') continue;
    const int unit = escaped_unit(text, i);
    if (unit < 0) {
      ++i;  // an escaped character ("\\", "\""): the next byte is not an escape of its own
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const int low = escaped_unit(text, i + 6);
      if (low < 0xDC00 || low > 0xDFFF) return true;
      i += 11;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return true;
    } else {
      i += 5;
    }
  }
  return false;
}

}  // namespace

nlohmann::json parse_command_args(const std::string& text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return nlohmann::json::object();
  nlohmann::json args = nlohmann::json::parse(text, nullptr, false);
  if (!args.is_discarded()) return args;
  if (!is_valid_utf8(text) || has_unpaired_surrogate(text)) throw Error(kPathNotUtf8);
  throw Error(kArgsNotJson);
}

}  // namespace phorvex
