// JsonWriter: a small streaming writer of compact JSON text for large answers (the catalog
// snapshot, byte arrays), plus the list-entry helpers that record writers share.
// Not thread-safe; one writer per answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/core/error.h"

namespace phorvex {

class JsonWriter {
 public:
  JsonWriter() = default;
  explicit JsonWriter(std::string& out) : out_(&out) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // Writes the key of the next object entry (and the separating comma when needed).
  void key(std::string_view name);

  void value(std::string_view text);
  void value(const char* text) { value(std::string_view(text)); }
  void value(const std::string& text) { value(std::string_view(text)); }
  void value(int64_t number);
  void value(uint64_t number);
  void value(int number) { value(static_cast<int64_t>(number)); }
  void value(double number);  // shortest round-trip text; non-finite as null
  void value(bool flag);
  void null();
  template <typename T>
  void value(const std::optional<T>& v) {
    if (v) value(*v); else null();
  }
  // Appends already-serialised JSON as one value.
  void raw(std::string_view json);

  bool in_object() const { return !stack_.empty() && stack_.back().is_object; }
  const std::string& text() const { return *out_; }
  std::string take() { return std::move(*out_); }

 private:
  struct Level {
    bool is_object;
    bool first = true;
    bool after_key = false;
  };
  void before_value();

  std::string own_;
  std::string* out_ = &own_;
  std::vector<Level> stack_;
};

// Appends JSON string escaping of `text` (valid UTF-8 expected) in quotes.
void append_json_string(std::string& out, std::string_view text);

// Entry `key: ["a", "b"]` of the object being written; fails when the writer is not inside an object.
void write_string_list_entry(JsonWriter& w, std::string_view key, const std::vector<std::string>& items);
// Entry `key: 123` or `key: null`.
void write_optional_u64_entry(JsonWriter& w, std::string_view key, std::optional<uint64_t> value);

}  // namespace phorvex
