// ExifValue: one value of ExifTool's JSON answer as the readers see it. Besides the parsed value
// it keeps a number's original text, because ExifTool prints text that looks like a number
// (a title "1984", a keyword "2024", a digits-only serial number) as a bare JSON number; fields
// that are text use that original text. Object members are ordered by ascending byte order of
// their names; a name given twice keeps its later value.
// Thread-safety: values are plain data; concurrent reads are fine.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/core/error.h"

namespace phorvex {

class ExifValue {
 public:
  enum class Type { kNull, kBool, kNumber, kText, kArray, kObject };
  using Array = std::vector<ExifValue>;
  using Object = std::map<std::string, ExifValue, std::less<>>;

  ExifValue() = default;
  static ExifValue boolean(bool b);
  static ExifValue text(std::string s);
  // A number and the text it was written as. `integer` is set when the text has no fraction or
  // exponent and its value fits a signed 64-bit integer.
  static ExifValue number(double value, std::optional<int64_t> integer, std::string original);
  static ExifValue integer(int64_t value);
  static ExifValue array();
  static ExifValue object();

  Type type() const { return type_; }
  bool is_null() const { return type_ == Type::kNull; }
  bool is_bool() const { return type_ == Type::kBool; }
  bool is_number() const { return type_ == Type::kNumber; }
  bool is_text() const { return type_ == Type::kText; }
  bool is_array() const { return type_ == Type::kArray; }
  bool is_object() const { return type_ == Type::kObject; }

  bool bool_value() const { return bool_; }
  // The string of a text value; the original token of a number.
  const std::string& string_value() const { return text_; }
  double number_value() const { return number_; }
  // The integer value of a number written without fraction or exponent that fits 64 bits.
  std::optional<int64_t> integer_value() const;
  // A number's value when it is finite; none for anything else.
  std::optional<double> finite_number() const;
  // The value as the text it was in the file: a text as it is, a number as originally written,
  // a boolean as "true"/"false". None for null, arrays and objects.
  std::optional<std::string> original_text() const;

  const Array& items() const { return items_; }
  Array& items() { return items_; }
  const Object& members() const { return members_; }
  Object& members() { return members_; }
  // The member named `name` of an object, or nullptr.
  const ExifValue* find(std::string_view name) const;

 private:
  Type type_ = Type::kNull;
  bool bool_ = false;
  bool has_integer_ = false;
  int64_t integer_ = 0;
  double number_ = 0;
  std::string text_;
  Array items_;
  Object members_;
};

// Parses JSON text (valid UTF-8 expected; callers decode lossily first). Throws Error with the
// JSON reader's message. Nesting deeper than 256 levels is refused.
ExifValue parse_exif_json(std::string_view text);

// Compact canonical JSON: no white space, members in ascending byte order, integer values in
// decimal, other numbers in their shortest round-trip form (with ".0" when integral), non-finite
// numbers as null.
std::string canonical_json(const ExifValue& value);

}  // namespace phorvex
