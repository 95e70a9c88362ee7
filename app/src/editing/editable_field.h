// The fourteen fields a user may edit: each field's wire key, catalog column and ExifTool tag, and
// the validation that turns typed text into the value stored in the catalog.
// Pure functions over constant data; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace phorvex {

struct EditableField {
  const char* key;     // as the page sends it, e.g. "focalLength"
  const char* column;  // column of `photos`, e.g. "focal_length"
  const char* tag;     // ExifTool tag, e.g. "FocalLength"
};

// Every editable field, in the order saving writes them.
std::span<const EditableField> editable_fields();

// The field of `key` (compared exactly); throws Error("Unknown editable field: KEY") otherwise.
const EditableField& editable_field(std::string_view key);

// A validated value, bound to SQLite as the storage class of the same kind:
// NULL, INTEGER, REAL or TEXT.
using ParsedFieldValue = std::variant<std::monostate, int64_t, double, std::string>;

// Validates the typed text of `key` (trimmed first). Throws Error with the user-facing message.
ParsedFieldValue parse_field_value(std::string_view key, std::string_view raw);

// A positive number, optionally followed by `unit` ("mm"); `label` names the field in messages.
double parse_positive_number(std::string_view text, std::optional<std::string_view> unit,
                             std::string_view label);

// A number within [minimum, maximum]; `label` names the field in messages.
double parse_number_in_range(std::string_view text, std::string_view label, double minimum,
                             double maximum);

}  // namespace phorvex
