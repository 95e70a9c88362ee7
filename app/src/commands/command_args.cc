#include "app/src/commands/command_args.h"

#include <optional>
#include <utility>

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

// Builds the argument object from the parse's events as the library's own parse does, but hands
// each element of a streamed list to its sink, built on its own, instead of keeping it.
class ArgumentBuilder : public nlohmann::json_sax<nlohmann::json> {
  using Dom = nlohmann::detail::json_sax_dom_parser<nlohmann::json>;

 public:
  ArgumentBuilder(nlohmann::json& out, const StreamedLists& streamed)
      : dom_(out, false), streamed_(streamed) {}

  bool null() override { return on(0, [](Dom& d) { return d.null(); }); }
  bool boolean(bool v) override { return on(0, [&](Dom& d) { return d.boolean(v); }); }
  bool number_integer(number_integer_t v) override {
    return on(0, [&](Dom& d) { return d.number_integer(v); });
  }
  bool number_unsigned(number_unsigned_t v) override {
    return on(0, [&](Dom& d) { return d.number_unsigned(v); });
  }
  bool number_float(number_float_t v, const string_t& s) override {
    return on(0, [&](Dom& d) { return d.number_float(v, s); });
  }
  bool string(string_t& v) override { return on(0, [&](Dom& d) { return d.string(v); }); }
  bool binary(binary_t& v) override { return on(0, [&](Dom& d) { return d.binary(v); }); }
  bool start_object(std::size_t n) override {
    return on(1, [&](Dom& d) { return d.start_object(n); });
  }
  bool end_object() override { return on(-1, [](Dom& d) { return d.end_object(); }); }
  bool start_array(std::size_t n) override {
    if (list_ == nullptr && next_ != nullptr) {
      // The streamed list begins; the key keeps null in the object.
      list_ = std::exchange(next_, nullptr);
      list_->begin();
      return true;
    }
    return on(1, [&](Dom& d) { return d.start_array(n); });
  }
  bool end_array() override {
    if (list_ != nullptr && element_depth_ == 0) {
      list_ = nullptr;
      return dom_.null();
    }
    return on(-1, [](Dom& d) { return d.end_array(); });
  }
  bool key(string_t& name) override {
    if (list_ == nullptr && depth_ == 1) {
      auto it = streamed_.find(name);
      next_ = it == streamed_.end() ? nullptr : it->second;
      if (next_ != nullptr) next_->forget();
      return dom_.key(name);
    }
    return on(0, [&](Dom& d) { return d.key(name); }, false);
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // One event: `opens` is 1 for the start of an object or array, -1 for its end, 0 otherwise;
  // `is_value` is false for a key.
  template <typename F>
  bool on(int opens, F&& event, bool is_value = true) {
    if (list_ == nullptr) {
      if (is_value) next_ = nullptr;  // the key's value is not a list
      depth_ += opens;
      return event(dom_);
    }
    if (element_depth_ == 0) {
      element_ = nlohmann::json();
      element_dom_.emplace(element_, false);
    }
    const bool ok = event(*element_dom_);
    element_depth_ += opens;
    if (element_depth_ == 0) {
      list_->element(element_);
      element_dom_.reset();
    }
    return ok;
  }

  Dom dom_;
  const StreamedLists& streamed_;
  int depth_ = 0;
  ListElementSink* next_ = nullptr;  // the sink of the key just read, until its value starts
  ListElementSink* list_ = nullptr;  // the sink of the list being parsed
  int element_depth_ = 0;
  nlohmann::json element_;
  std::optional<Dom> element_dom_;
};

[[noreturn]] void refuse_text(const std::string& text) {
  if (!is_valid_utf8(text) || has_unpaired_surrogate(text)) {
    ArgumentFinder finder;
    nlohmann::json::sax_parse(text, &finder);
    throw Error(finder.message());
  }
  throw Error(kArgsNotJson);
}

bool blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

nlohmann::json parse_command_args(const std::string& text) {
  if (blank(text)) return nlohmann::json::object();
  nlohmann::json args = nlohmann::json::parse(text, nullptr, false);
  if (args.is_discarded()) refuse_text(text);
  return args;
}

nlohmann::json parse_command_args(const std::string& text, const StreamedLists& streamed) {
  if (streamed.empty()) return parse_command_args(text);
  for (const auto& [key, sink] : streamed) sink->forget();
  if (blank(text)) return nlohmann::json::object();
  nlohmann::json args;
  ArgumentBuilder builder(args, streamed);
  if (!nlohmann::json::sax_parse(text, &builder)) refuse_text(text);
  return args;
}

}  // namespace phorvex
