#include "app/src/commands/command_args.h"

#include "app/platform/user_messages.h"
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

// Follows the parse of the argument object until it fails, to tell which argument (a key of the
// top object) holds the text that is not UTF-8.
class ArgumentFinder : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return value_done(); }
  bool boolean(bool) override { return value_done(); }
  bool number_integer(number_integer_t) override { return value_done(); }
  bool number_unsigned(number_unsigned_t) override { return value_done(); }
  bool number_float(number_float_t, const string_t&) override { return value_done(); }
  bool string(string_t&) override { return value_done(); }
  bool binary(binary_t&) override { return value_done(); }
  bool start_object(std::size_t) override {
    if (depth_++ == 0) expecting_key_ = true;
    return true;
  }
  bool key(string_t& name) override {
    if (depth_ == 1) {
      key_ = name;
      expecting_key_ = false;
    }
    return true;
  }
  bool end_object() override {
    --depth_;
    return value_done();
  }
  bool start_array(std::size_t) override {
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return value_done();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  // The message for the argument being read when the parse failed.
  std::string message() const {
    if (depth_ == 0) return "the arguments are not valid UTF-8";
    return argument_not_utf8_message(expecting_key_ ? std::string() : key_);
  }

 private:
  bool value_done() {
    if (depth_ == 1) expecting_key_ = true;
    return true;
  }

  int depth_ = 0;
  bool expecting_key_ = false;
  std::string key_;
};

}  // namespace

nlohmann::json parse_command_args(const std::string& text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return nlohmann::json::object();
  nlohmann::json args = nlohmann::json::parse(text, nullptr, false);
  if (!args.is_discarded()) return args;
  if (!is_valid_utf8(text) || has_unpaired_surrogate(text)) {
    ArgumentFinder finder;
    nlohmann::json::sax_parse(text, &finder);
    throw Error(finder.message());
  }
  throw Error(kArgsNotJson);
}

}  // namespace phorvex
