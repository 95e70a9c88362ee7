/*
 * Appends JSON straight to a string while a stack holds one level for each open object or array.
 * Values go through before_value, which places array commas and insists on a key inside objects;
 * key places the commas between object entries. Each end call must match the latest open begin,
 * since it pops that level.
 */
#include "app/src/core/json_writer.h"

#include <charconv>

#include "app/src/core/number_text.h"

namespace phorvex {

void append_json_string(std::string& out, std::string_view text) {
  static const char* hex = "0123456789abcdef";
  out.push_back('"');
  // Start of the bytes not yet copied: stretches that need no escape are appended in one piece,
  // when an escape or the end is reached.
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Bytes of 0x80 and above pass unchanged, so multi-byte UTF-8 stays raw.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      default:
        out.append("\\u00");
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0xF]);
    }
  }
  out.append(text.data() + run, text.size() - run);
  out.push_back('"');
}

// Must run before a value's first byte is written. In an object it uses up the pending key and
// adds no comma, as key has already written it; at the top level there is nothing to separate.
void JsonWriter::before_value() {
  if (stack_.empty()) return;
  Level& top = stack_.back();
  if (top.is_object) {
    if (!top.after_key) throw Error("JSON writer: value without a key inside an object");
    top.after_key = false;
    return;
  }
  if (!top.first) out_->push_back(',');
  top.first = false;
}

void JsonWriter::begin_object() {
  before_value();
  out_->push_back('{');
  // The new level starts with no entry and no pending key, so its first entry gets no comma.
  stack_.push_back({true});
}

void JsonWriter::end_object() {
  out_->push_back('}');
  stack_.pop_back();
}

void JsonWriter::begin_array() {
  before_value();
  out_->push_back('[');
  stack_.push_back({false});
}

void JsonWriter::end_array() {
  out_->push_back(']');
  stack_.pop_back();
}

void JsonWriter::key(std::string_view name) {
  // Checked before anything is appended, so a refused key leaves the text as it was.
  if (!in_object()) throw Error("JSON writer: key outside an object");
  Level& top = stack_.back();
  if (!top.first) out_->push_back(',');
  top.first = false;
  top.after_key = true;
  append_json_string(*out_, name);
  out_->push_back(':');
}

void JsonWriter::value(std::string_view text) {
  before_value();
  append_json_string(*out_, text);
}

void JsonWriter::value(int64_t number) {
  before_value();
  // Room enough for the longest 64-bit values, 20 characters with the sign; to_chars adds no
  // terminating zero, so the append ends at res.ptr.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, number);
  out_->append(buf, res.ptr);
}

void JsonWriter::value(uint64_t number) {
  before_value();
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, number);
  out_->append(buf, res.ptr);
}

void JsonWriter::value(double number) {
  before_value();
  out_->append(json_number_text(number));
}

void JsonWriter::value(bool flag) {
  before_value();
  out_->append(flag ? "true" : "false");
}

void JsonWriter::null() {
  before_value();
  out_->append("null");
}

// The text is not checked or escaped, so it must be exactly one complete JSON value.
void JsonWriter::raw(std::string_view json) {
  before_value();
  out_->append(json);
}

// An empty list still writes its key, with [] as the value.
void write_string_list_entry(JsonWriter& w, std::string_view key, const std::vector<std::string>& items) {
  w.key(key);
  w.begin_array();
  for (const auto& item : items) w.value(item);
  w.end_array();
}

void write_optional_u64_entry(JsonWriter& w, std::string_view key, std::optional<uint64_t> value) {
  w.key(key);
  if (value) w.value(*value); else w.null();
}

}  // namespace phorvex
