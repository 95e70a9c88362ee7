/*
 * Turns JSON text into a tree of ExifValues and writes such a tree back in canonical form.
 * parse_exif_json first quotes numbers too large for a double, then lets the JSON reader drive a
 * Builder, which places each value as its event arrives. The Builder keeps a stack of the open
 * containers, so every start event that succeeds needs its matching end event. canonical_json
 * walks the finished tree and takes its member order from the sorted map.
 */
#include "app/src/exiftool/exif_json.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "app/src/core/json_writer.h"
#include "app/src/core/number_text.h"

namespace phorvex {

ExifValue ExifValue::boolean(bool b) {
  ExifValue v;
  v.type_ = Type::kBool;
  v.bool_ = b;
  return v;
}

ExifValue ExifValue::text(std::string s) {
  ExifValue v;
  v.type_ = Type::kText;
  v.text_ = std::move(s);
  return v;
}

// The flag tells a real integer 0 from a number without an integer value, since both store 0. The
// original token shares the field that holds a text value's string.
ExifValue ExifValue::number(double value, std::optional<int64_t> integer, std::string original) {
  ExifValue v;
  v.type_ = Type::kNumber;
  v.number_ = value;
  v.has_integer_ = integer.has_value();
  v.integer_ = integer.value_or(0);
  v.text_ = std::move(original);
  return v;
}

// The double may be rounded beyond 2^53, but the integer and its text stay exact.
ExifValue ExifValue::integer(int64_t value) {
  return number(static_cast<double>(value), value, std::to_string(value));
}

ExifValue ExifValue::array() {
  ExifValue v;
  v.type_ = Type::kArray;
  return v;
}

ExifValue ExifValue::object() {
  ExifValue v;
  v.type_ = Type::kObject;
  return v;
}

std::optional<int64_t> ExifValue::integer_value() const {
  if (type_ == Type::kNumber && has_integer_) return integer_;
  return std::nullopt;
}

std::optional<double> ExifValue::finite_number() const {
  if (type_ == Type::kNumber && std::isfinite(number_)) return number_;
  return std::nullopt;
}

std::optional<std::string> ExifValue::original_text() const {
  switch (type_) {
    case Type::kText:
    case Type::kNumber:
      return text_;
    case Type::kBool:
      return bool_ ? "true" : "false";
    default:
      return std::nullopt;
  }
}

// The pointer refers into this object, so it ends with the member or the object itself. The map's
// transparent comparison looks the name up without building a std::string.
const ExifValue* ExifValue::find(std::string_view name) const {
  if (type_ != Type::kObject) return nullptr;
  auto it = members_.find(name);
  return it == members_.end() ? nullptr : &it->second;
}

namespace {

constexpr size_t kMaxDepth = 256;

// Builds ExifValues from the JSON reader's events, keeping each number's original text.
class Builder {
 public:
  using json = nlohmann::json;

  bool null() { return put(ExifValue()); }
  bool boolean(bool b) { return put(ExifValue::boolean(b)); }
  bool number_integer(json::number_integer_t v) {
    // Only negative integers arrive here, and "-0" as 0.
    return put(ExifValue::number(static_cast<double>(v), v, v == 0 ? "-0" : std::to_string(v)));
  }
  // Values above the signed maximum keep their double and their digits but get no integer, because
  // the cast would change them.
  bool number_unsigned(json::number_unsigned_t v) {
    std::optional<int64_t> integer;
    if (v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) integer = static_cast<int64_t>(v);
    return put(ExifValue::number(static_cast<double>(v), integer, std::to_string(v)));
  }
  // The token is kept as written, so 1.50 doesn't become 1.5 and 100.0 has no integer value.
  bool number_float(json::number_float_t v, const json::string_t& original) {
    return put(ExifValue::number(v, std::nullopt, original));
  }
  bool string(json::string_t& s) { return put(ExifValue::text(std::move(s))); }
  bool binary(json::binary_t&) { return put(ExifValue()); }
  bool start_object(std::size_t) { return open(ExifValue::object()); }
  // Held until the value's event arrives. Nested objects may overwrite it, because the container's
  // own slot was already chosen when it was opened.
  bool key(json::string_t& k) {
    key_ = std::move(k);
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return open(ExifValue::array()); }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  // Returning false ends the parse, and parse_exif_json turns the saved message into an Error.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = e.what();
    return false;
  }

  ExifValue& root() { return root_; }
  const std::string& error() const { return error_; }

 private:
  // Places a value where the reader is: the root, the next array item or the current key.
  ExifValue* place(ExifValue v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    ExifValue* top = stack_.back();
    if (top->is_array()) {
      // Growing the array may move its earlier items, but the stack points only to containers
      // still open, and none of those lies inside this array at this moment. So no stacked pointer
      // goes stale.
      top->items().push_back(std::move(v));
      return &top->items().back();
    }
    // A repeated name finds the existing slot and replaces its whole value, so {"a":1,"a":2} keeps
    // 2 and objects are not merged.
    ExifValue& slot = top->members()[key_];
    slot = std::move(v);
    return &slot;
  }
  bool put(ExifValue v) {
    place(std::move(v));
    return true;
  }
  bool open(ExifValue container) {
    // With 256 containers open the next one is refused. The message is set here because stopping
    // the reader this way raises no parse_error event. The limit also bounds the recursion of
    // write_canonical for parsed values.
    if (stack_.size() >= kMaxDepth) {
      error_ = "JSON nesting deeper than " + std::to_string(kMaxDepth) + " levels";
      return false;
    }
    // The stack must hold the address of the placed container, not of the parameter, which is gone
    // after this call.
    stack_.push_back(place(std::move(container)));
    return true;
  }

  ExifValue root_;
  std::vector<ExifValue*> stack_;
  std::string key_;
  std::string error_;
};

void write_canonical(const ExifValue& v, std::string& out) {
  switch (v.type()) {
    case ExifValue::Type::kNull:
      out += "null";
      break;
    case ExifValue::Type::kBool:
      out += v.bool_value() ? "true" : "false";
      break;
    case ExifValue::Type::kNumber:
      // Integers are written from their exact value, since large ones would lose digits through
      // the double. A "-0" comes out as 0 here.
      if (auto i = v.integer_value()) {
        out += std::to_string(*i);
      } else {
        out += json_number_text(v.number_value());
      }
      break;
    case ExifValue::Type::kText:
      append_json_string(out, v.string_value());
      break;
    case ExifValue::Type::kArray: {
      out.push_back('[');
      bool first = true;
      for (const ExifValue& item : v.items()) {
        if (!first) out.push_back(',');
        first = false;
        write_canonical(item, out);
      }
      out.push_back(']');
      break;
    }
    case ExifValue::Type::kObject: {
      out.push_back('{');
      bool first = true;
      for (const auto& [name, member] : v.members()) {
        if (!first) out.push_back(',');
        first = false;
        append_json_string(out, name);
        out.push_back(':');
        write_canonical(member, out);
      }
      out.push_back('}');
      break;
    }
  }
}

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The JSON reader refuses numbers beyond a double's range ("1e400"), which would lose the whole
// answer for one odd tag. Such a token is quoted instead: it reads as the text it was written as,
// and never as a number. Answers false when the text has no such token.
bool quote_overflowing_numbers(std::string_view text, std::string& out) {
  bool changed = false;
  bool in_string = false;
  size_t copied = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      // Skips the escaped character, so that a quote after a backslash doesn't end the string.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
      continue;
    }
    if (c != '-' && (c < '0' || c > '9')) continue;
    size_t end = i;
    while (end < text.size() && is_number_char(text[end])) ++end;
    std::string_view token = text.substr(i, end - i);
    auto value = parse_double(token);
    if (value && std::isinf(*value)) {
      // Text is copied only when a token needs quotes. For [1e400,2] this appends the bracket and
      // then "1e400" in quotes; the final append adds the rest, giving ["1e400",2].
      out.append(text.substr(copied, i - copied));
      out.push_back('"');
      out.append(token);
      out.push_back('"');
      copied = end;
      changed = true;
    }
    // The loop's own increment then continues right after the token.
    i = end - 1;
  }
  if (changed) out.append(text.substr(copied));
  return changed;
}

}  // namespace

ExifValue parse_exif_json(std::string_view text) {
  std::string quoted;
  // The view may now point into the local string, which therefore has to live until parsing ends.
  if (quote_overflowing_numbers(text, quoted)) text = quoted;
  Builder builder;
  if (!nlohmann::json::sax_parse(text, &builder)) {
    throw Error(builder.error().empty() ? "invalid JSON" : builder.error());
  }
  return std::move(builder.root());
}

std::string canonical_json(const ExifValue& value) {
  std::string out;
  write_canonical(value, out);
  return out;
}

}  // namespace phorvex
