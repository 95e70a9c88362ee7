#include "app/src/exiftool/unreadable_record.h"

#include <string_view>

namespace phorvex {

namespace {

// The groups every record has, whether or not the file was read: they say what ExifTool and the
// file system know, not what the file holds.
bool is_bookkeeping_group(std::string_view name) {
  return name == "SourceFile" || name == "ExifTool" || name == "File" || name == "Composite";
}

std::optional<std::string> exiftool_text(const ExifValue& record, std::string_view tag) {
  const ExifValue* group = record.find("ExifTool");
  if (!group || !group->is_object()) return std::nullopt;
  const ExifValue* value = group->find(tag);
  if (!value || !value->is_text() || value->string_value().empty()) return std::nullopt;
  return value->string_value();
}

}  // namespace

std::optional<std::string> unreadable_record_reason(const ExifValue& record) {
  if (!record.is_object()) return "exiftool printed no record";
  // Whatever metadata came back is a read, even beside an error (a file damaged past its tags).
  for (const auto& [name, value] : record.members()) {
    if (!is_bookkeeping_group(name)) return std::nullopt;
  }
  // Nothing but the file's own facts. An error, or a warning about the file's structure, means
  // ExifTool gave up on it; a minor warning (a quirk it reads past) does not.
  if (std::optional<std::string> error = exiftool_text(record, "Error")) return error;
  std::optional<std::string> warning = exiftool_text(record, "Warning");
  if (!warning || warning->starts_with("[minor]")) return std::nullopt;
  return warning;
}

}  // namespace phorvex
