/*
 * Turns parsed JSON into the argument types of the commands, refusing whatever doesn't fit
 * exactly. The scalar readers check the kind and range of one value; the list and record readers
 * are built from them, so a rule such as the ban on NUL holds at any depth. Each refusal is a
 * thrown ValueMismatch, and the first one ends the reading, so the order of the reads decides
 * which problem is reported. A record may be partly filled by then; read_record_value in the
 * header drops it.
 */
#include "app/src/commands/json_value_reader.h"

#include <cmath>
#include <limits>

#include "app/platform/user_messages.h"

namespace phorvex {
namespace {

constexpr const char* kSigned = "a signed 64-bit integer";
constexpr const char* kUnsigned = "an unsigned 64-bit integer";

// For a value of the wrong kind; out_of_range is for the right kind with a value that doesn't fit.
// Both only throw, and [[noreturn]] lets the readers end in such a call without a return.
[[noreturn]] void mismatch(const nlohmann::json& value, const std::string& expected) {
  throw ValueMismatch("invalid type: " + describe_json_value(value) + ", expected " + expected);
}

[[noreturn]] void out_of_range(const nlohmann::json& value, const std::string& expected) {
  throw ValueMismatch("invalid value: " + describe_json_value(value) + ", expected " + expected);
}

// A whole number written with an exponent or past 64 bits reaches here as floating point; it is
// said as too large, not as a fraction.
[[noreturn]] void not_an_integer(const nlohmann::json& value, const std::string& expected) {
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // Infinity equals its own trunc, hence the test for finite numbers. 1e20 passes all three
    // tests and is called too large; 3.5 has a fraction and 1e3 is below 2^63, so both are
    // reported as floating point instead.
    if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) >= 0x1p63) {
      throw ValueMismatch(std::string("invalid value: ") + kNumberTooLarge);
    }
  }
  mismatch(value, expected);
}

// Every text an argument holds is taken through here: a NUL would cut it short wherever it ends
// up (a path, a tag, a query), so none is let in.
std::string text_of(const nlohmann::json& value) {
  const std::string& text = value.get_ref<const std::string&>();
  if (text.find('\0') != std::string::npos) throw ValueMismatch(std::string("invalid value: ") + kTextHoldsNul);
  return text;
}

// The element type follows from what `read` returns. An empty array gives an empty list; one bad
// element throws and no part of the list is returned.
template <typename F>
auto list_of(const nlohmann::json& value, F&& read) -> std::vector<decltype(read(value))> {
  if (!value.is_array()) mismatch(value, "a sequence");
  std::vector<decltype(read(value))> out;
  out.reserve(value.size());
  for (const auto& item : value) out.push_back(read(item));
  return out;
}

// The reference points into `record` and is good only as long as that lives. A key that is present
// with null counts as found, and the reader of the value decides about it.
const nlohmann::json& field(const nlohmann::json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end()) throw ValueMismatch(std::string("missing field `") + key + "`");
  return *it;
}

// `what` says in the user's words what the object holds (never the record's type name).
void require_object(const nlohmann::json& value, const char* what) {
  // Given 5, a rename request answers: invalid type: integer `5`, expected a photo and its new
  // name (an object).
  if (!value.is_object()) mismatch(value, std::string(what) + " (an object)");
}

}  // namespace

std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: {
      const char* kind = value.is_number_float() ? "floating point `" : "integer `";
      return kind + value.dump() + "`";
    }
    case nlohmann::json::value_t::string: {
      // Long text is shown by its beginning.
      const nlohmann::json shown = echoed(value.get_ref<const std::string&>());
      // dump() adds the quotes and escapes. With `replace`, bytes that aren't UTF-8 become a
      // replacement character; the default would throw a different exception while the message is
      // being made.
      return "string " + shown.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "unknown value";
  }
}

// nlohmann's parser stores a number without a minus sign as unsigned and a negative one as signed,
// and is_number_integer() is true for both. The signed kind always fits; the unsigned kind needs
// the check below.
int64_t read_integer(const nlohmann::json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
  if (value.is_number_unsigned()) {
    uint64_t n = value.get<uint64_t>();
    // 9223372036854775807 passes and 9223372036854775808 is refused; the cast would turn the
    // latter into a negative number.
    if (n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) out_of_range(value, kSigned);
    return static_cast<int64_t>(n);
  }
  not_an_integer(value, kSigned);
}

uint64_t read_unsigned(const nlohmann::json& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  // Only the signed kind is left here. Parsed text gives it for negative numbers, but JSON built
  // in code can hold a signed 5, which is accepted.
  if (value.is_number_integer()) {
    int64_t n = value.get<int64_t>();
    if (n < 0) out_of_range(value, kUnsigned);
    return static_cast<uint64_t>(n);
  }
  not_an_integer(value, kUnsigned);
}

std::string read_string(const nlohmann::json& value) {
  if (!value.is_string()) mismatch(value, "a string");
  return text_of(value);
}

bool read_bool(const nlohmann::json& value) {
  if (!value.is_boolean()) mismatch(value, "a boolean");
  return value.get<bool>();
}

// Null gives nullopt, while an empty string stays a string, so the caller can tell the two apart.
std::optional<std::string> read_optional_string(const nlohmann::json& value) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) mismatch(value, "a string or null");
  return text_of(value);
}

std::vector<int64_t> read_integer_list(const nlohmann::json& value) {
  return list_of(value, read_integer);
}

std::vector<std::string> read_string_list(const nlohmann::json& value) {
  return list_of(value, read_string);
}

void read_record(const nlohmann::json& value, FieldValue& out) {
  require_object(value, "a field and its value");
  out.field = read_string(field(value, "field"));
  out.value = read_string(field(value, "value"));
}

// A remembered value keeps the kind it was sent with: null, integer, floating point or string.
void read_record(const nlohmann::json& value, RememberedField& out) {
  require_object(value, "a remembered field and its value");
  out.field = read_string(field(value, "field"));
  const nlohmann::json& v = field(value, "value");
  // The order matters: is_number() is true for floating point as well, so that kind must be taken
  // first or read_integer would refuse it. A boolean, a list or an object falls through to the
  // mismatch.
  if (v.is_null()) {
    out.value = std::monostate{};
  } else if (v.is_number_float()) {
    out.value = v.get<double>();
  } else if (v.is_number()) {
    out.value = read_integer(v);
  } else if (v.is_string()) {
    out.value = text_of(v);
  } else {
    mismatch(v, "a string, a number or null");
  }
}

void read_record(const nlohmann::json& value, RememberedPhoto& out) {
  require_object(value, "a photo's remembered values");
  out.photo_id = read_integer(field(value, "photoId"));
  out.fields = read_record_list<RememberedField>(field(value, "fields"));
  // An edit that left the keywords alone may leave them out.
  const auto keywords = value.find("keywords");
  // A missing key and null both mean no list. An empty array is different: it sets `keywords` to a
  // list with nothing in it. The reset also clears a value that `out` already held.
  if (keywords == value.end() || keywords->is_null()) {
    out.keywords.reset();
  } else {
    out.keywords = read_string_list(*keywords);
  }
}

void read_record(const nlohmann::json& value, StripOptionsInput& out) {
  // There are no defaults: a choice left out is refused, not taken as false, so an export can't
  // quietly keep what the user wanted removed.
  require_object(value, "the choices of what an export removes");
  out.gps = read_bool(field(value, "gps"));
  out.serial_numbers = read_bool(field(value, "serialNumbers"));
  out.maker_notes = read_bool(field(value, "makerNotes"));
  out.keywords_and_credit = read_bool(field(value, "keywordsAndCredit"));
  out.everything = read_bool(field(value, "everything"));
}

void read_record(const nlohmann::json& value, RenameRequest& out) {
  require_object(value, "a photo and its new name");
  out.photo_id = read_integer(field(value, "photoId"));
  out.new_filename = read_string(field(value, "newFilename"));
}

// Also accepted as an array of exactly three elements: id, caption lines, columns.
void read_record(const nlohmann::json& value, ContactSheetPhotoInput& out) {
  constexpr const char* kExpected = "a photo of the contact sheet";
  if (value.is_array()) {
    // Indexing a const array past its end is undefined in nlohmann's library, so the size is
    // settled before the three reads. Two elements give: invalid length 2, expected a photo of the
    // contact sheet (3 elements).
    if (value.size() != 3) {
      throw ValueMismatch("invalid length " + std::to_string(value.size()) + ", expected " +
                          kExpected + " (3 elements)");
    }
    out.id = read_integer(value[0]);
    out.caption_lines = read_string_list(value[1]);
    out.columns = read_string_list(value[2]);
    return;
  }
  // Doesn't use require_object, whose words would say that only an object is accepted.
  if (!value.is_object()) mismatch(value, kExpected);
  out.id = read_integer(field(value, "id"));
  out.caption_lines = read_string_list(field(value, "captionLines"));
  out.columns = read_string_list(field(value, "columns"));
}

}  // namespace phorvex
