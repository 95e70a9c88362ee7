// JsonValueReader: strict conversion of one JSON value to an argument kind (no silent 3.5 -> 3,
// no string for a number). A mismatch throws ValueMismatch whose text says what was found and
// what was expected, e.g. "invalid type: floating point `3.5`, expected a signed 64-bit integer";
// a whole number past 64 bits and a text holding a NUL (wherever it is: a record's field, a list's
// element) are refused with the message table's sentences, and a long text found where it doesn't
// belong is shown by its beginning.
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/src/commands/command_records.h"

namespace phorvex {

struct ValueMismatch : std::runtime_error {
  explicit ValueMismatch(const std::string& reason) : std::runtime_error(reason) {}
};

// "integer `5`", "string \"a\"", "floating point `3.5`", "null", ...
std::string describe_json_value(const nlohmann::json& value);

int64_t read_integer(const nlohmann::json& value);
uint64_t read_unsigned(const nlohmann::json& value);
std::string read_string(const nlohmann::json& value);
bool read_bool(const nlohmann::json& value);
std::optional<std::string> read_optional_string(const nlohmann::json& value);
std::vector<int64_t> read_integer_list(const nlohmann::json& value);
std::vector<std::string> read_string_list(const nlohmann::json& value);

// Records: an object with every field present ("missing field `value`"); extra keys ignored.
void read_record(const nlohmann::json& value, FieldValue& out);
void read_record(const nlohmann::json& value, RememberedField& out);
void read_record(const nlohmann::json& value, RememberedPhoto& out);
void read_record(const nlohmann::json& value, StripOptionsInput& out);
void read_record(const nlohmann::json& value, RenameRequest& out);
void read_record(const nlohmann::json& value, ContactSheetPhotoInput& out);

template <typename R>
R read_record_value(const nlohmann::json& value) {
  R record;
  read_record(value, record);
  return record;
}

template <typename R>
std::vector<R> read_record_list(const nlohmann::json& value) {
  if (!value.is_array()) {
    throw ValueMismatch("invalid type: " + describe_json_value(value) + ", expected a sequence");
  }
  std::vector<R> out;
  out.reserve(value.size());
  for (const auto& item : value) out.push_back(read_record_value<R>(item));
  return out;
}

}  // namespace phorvex
