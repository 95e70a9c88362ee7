/*
 * Decides whether a file's IPTC block has to become UTF-8 before a save, builds the ExifTool
 * arguments that convert it, and words the warnings for values IPTC cuts short. Two checks work on
 * a record already read, while the one for unmarked text runs ExifTool on the file. One table
 * links field keys to IPTC tags and byte limits, so the tags left out of the copy and the warnings
 * can't disagree.
 */
#include "app/src/editing/iptc_text.h"

#include "app/src/exiftool/exiftool_command.h"
#include "app/src/exiftool/field_tags.h"
#include "app/src/exiftool/iptc_charset.h"
#include "app/src/exiftool/metadata_reader.h"

namespace phorvex {

namespace {

// The fields a save also writes into IPTC, with the bytes IPTC holds of each.
struct IptcCopy {
  std::string_view key;
  std::string_view tag;
  size_t bytes;
  std::string_view whole;  // the copies that hold the whole value
};

constexpr IptcCopy kIptcCopies[] = {
    {"title", "ObjectName", 64, "XMP holds"},
    {"artist", "By-line", 32, "XMP and EXIF hold"},
    {"copyright", "CopyrightNotice", 128, "XMP and EXIF hold"},
    {"caption", "Caption-Abstract", 2000, "XMP and EXIF hold"},
};
constexpr size_t kIptcKeywordBytes = 64;

const IptcCopy* iptc_copy_of(std::string_view key) {
  for (const IptcCopy& copy : kIptcCopies) {
    if (copy.key == key) return &copy;
  }
  // Null means the field has no IPTC copy; callers skip it.
  return nullptr;
}

const ExifValue* iptc_block(const ExifValue& record) {
  const ExifValue* block = record.is_object() ? record.find("IPTC") : nullptr;
  return block && block->is_object() ? block : nullptr;
}

}  // namespace

bool holds_iptc(const ExifValue& record) {
  if (iptc_block(record)) return true;
  // An empty IPTC resource has no tags, but ExifTool still takes its digest.
  const ExifValue* file = record.is_object() ? record.find("File") : nullptr;
  return file && file->is_object() && file->find("CurrentIPTCDigest");
}

bool iptc_needs_utf8(const ExifValue& record) {
  if (!holds_iptc(record)) return false;
  const ExifValue* block = iptc_block(record);
  // Only the digest showed the block, so there is no marker to look at and it counts as unmarked.
  if (!block) return true;
  const ExifValue* charset = block->find("CodedCharacterSet");
  if (!charset || !charset->is_text()) return true;
  // Read with -n the marker is its escape sequence; printed, ExifTool's name for it.
  return charset->string_value() != "\x1b%G" && charset->string_value() != "UTF8";
}

std::vector<std::string> iptc_utf8_arguments(bool keywords_rewritten, bool text_is_utf8,
                                             std::span<const WrittenText> texts) {
  // Order matters: "@" makes the file its own source, and the "--IPTC:" exclusions that follow
  // apply to that copy. A written title, for example, adds "--IPTC:ObjectName".
  std::vector<std::string> args = {"-charset", text_is_utf8 ? "iptc=UTF8" : "iptc=Latin", "-tagsFromFile", "@",
                                   "-IPTC:all"};
  for (const WrittenText& t : texts) {
    if (const IptcCopy* copy = iptc_copy_of(t.key)) args.push_back("--IPTC:" + std::string(copy->tag));
  }
  if (keywords_rewritten) args.push_back("--IPTC:Keywords");
  args.push_back("-IPTC:CodedCharacterSet=UTF8");
  return args;
}

bool unmarked_iptc_is_utf8(const std::string& path) {
  ExifToolCommand cmd = exiftool_read_command();
  // Read as Latin on purpose, since latin_texts_are_utf8 judges text that was decoded that way.
  cmd.arg("-charset").arg("iptc=Latin").arg("-j").arg("-IPTC:all").arg(exiftool_path_arg(path));
  try {
    const ProcessOutput out = cmd.output();
    const std::vector<ExifValue> records = parse_exiftool_records(out.stdout_bytes, out.exit_code);
    if (records.empty() || !records.front().is_object()) return false;
    std::vector<std::string> texts;
    for (const auto& [name, value] : records.front().members()) {
      // SourceFile is the path ExifTool adds to each record, not text from the block.
      if (name == "SourceFile") continue;
      if (value.is_text()) texts.push_back(value.string_value());
      // List tags such as Keywords come as an array when they hold several values, so their items
      // are gathered too.
      for (const ExifValue& item : value.items()) {
        if (item.is_text()) texts.push_back(item.string_value());
      }
    }
    return latin_texts_are_utf8(texts);
  } catch (const std::exception&) {
    // A failed run or unreadable output answers false, which makes the caller treat the text as
    // Latin.
    return false;
  }
}

bool has_iptc_copy(std::span<const WrittenText> texts) {
  for (const WrittenText& t : texts) {
    if (iptc_copy_of(t.key)) return true;
  }
  return false;
}

std::vector<std::string> iptc_cut_warnings(std::span<const WrittenText> texts,
                                           const std::vector<std::string>& keywords) {
  std::vector<std::string> warnings;
  for (const WrittenText& t : texts) {
    const IptcCopy* copy = iptc_copy_of(t.key);
    // Sizes are UTF-8 bytes, not characters: a title of 33 "é" takes 66 bytes and is over the 64,
    // while one of exactly 64 bytes passes.
    if (!copy || t.text.size() <= copy->bytes) continue;
    const FieldTags* field = field_tags_of(t.key);
    warnings.push_back(std::string(field ? field->label : t.key) + " is longer than the " +
                       std::to_string(copy->bytes) + " bytes IPTC " + std::string(copy->tag) +
                       " holds: IPTC keeps it shortened, " + std::string(copy->whole) + " all of it");
  }
  for (const std::string& keyword : keywords) {
    if (keyword.size() <= kIptcKeywordBytes) continue;
    warnings.push_back("Keyword \"" + keyword + "\" is longer than the " + std::to_string(kIptcKeywordBytes) +
                       " bytes IPTC Keywords holds: IPTC keeps it shortened, XMP holds all of it");
  }
  return warnings;
}

}  // namespace phorvex
