#include "app/src/exiftool/iptc_charset.h"

#include <map>
#include <optional>

#include "app/src/core/utf8.h"

namespace phorvex {

namespace {

// ExifTool's Latin is Windows' Latin 1: bytes 0x80-0x9F are these characters.
constexpr char32_t kLatin80To9F[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

std::optional<char> latin_byte(char32_t c) {
  for (size_t i = 0; i < 32; ++i) {
    if (kLatin80To9F[i] == c) return static_cast<char>(0x80 + i);
  }
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  return std::nullopt;
}

// The Latin bytes of a text read as Latin; none when it holds a character Latin has not.
std::optional<std::string> latin_bytes(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const Utf8Char ch = decode_utf8_at(text, i);
    const std::optional<char> byte = ch.valid ? latin_byte(ch.code_point) : std::nullopt;
    if (!byte) return std::nullopt;
    out.push_back(*byte);
    i += ch.length;
  }
  return out;
}

bool marked_utf8(const ExifValue& block) {
  const ExifValue* charset = block.find("CodedCharacterSet");
  // Read with -n the marker is its escape sequence; printed, ExifTool's name for it.
  return charset && charset->is_text() &&
         (charset->string_value() == "\x1b%G" || charset->string_value() == "UTF8");
}

void collect_texts(const ExifValue& v, std::vector<std::string>& out) {
  if (v.is_text()) out.push_back(v.string_value());
  for (const ExifValue& item : v.items()) collect_texts(item, out);
}

// Converts the texts of `v`, noting each change in `changed` (as read -> as meant).
void convert_texts(ExifValue& v, std::map<std::string, std::string>& changed) {
  if (v.is_text()) {
    if (std::optional<std::string> bytes = latin_bytes(v.string_value()); bytes && *bytes != v.string_value()) {
      changed[v.string_value()] = *bytes;
      v = ExifValue::text(std::move(*bytes));
    }
  }
  for (ExifValue& item : v.items()) convert_texts(item, changed);
}

// A composite worked out from the IPTC text (MWG's Description from Caption-Abstract) carries
// the same misread text.
void replace_texts(ExifValue& v, const std::map<std::string, std::string>& changed) {
  if (v.is_text()) {
    if (auto it = changed.find(v.string_value()); it != changed.end()) v = ExifValue::text(it->second);
  }
  for (ExifValue& item : v.items()) replace_texts(item, changed);
  for (auto& [name, member] : v.members()) replace_texts(member, changed);
}

}  // namespace

bool latin_texts_are_utf8(const std::vector<std::string>& latin_texts) {
  bool multi_byte = false;
  for (const std::string& text : latin_texts) {
    const std::optional<std::string> bytes = latin_bytes(text);
    if (!bytes || !is_valid_utf8(*bytes)) return false;
    for (char c : *bytes) multi_byte |= static_cast<unsigned char>(c) >= 0x80;
  }
  return multi_byte;
}

void read_unmarked_iptc_as_utf8(ExifValue& record) {
  if (!record.is_object()) return;
  auto it = record.members().find("IPTC");
  if (it == record.members().end() || !it->second.is_object() || marked_utf8(it->second)) return;
  std::vector<std::string> texts;
  for (const auto& [name, value] : it->second.members()) collect_texts(value, texts);
  if (!latin_texts_are_utf8(texts)) return;
  std::map<std::string, std::string> changed;
  for (auto& [name, value] : it->second.members()) convert_texts(value, changed);
  auto composite = record.members().find("Composite");
  if (composite != record.members().end()) replace_texts(composite->second, changed);
}

}  // namespace phorvex
