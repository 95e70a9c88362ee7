#include "app/src/keywords/keyword_changes.h"

#include <set>

#include "app/src/core/error.h"
#include "app/src/core/unicode_text.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/exiftool/iptc_charset.h"
#include "app/src/exiftool/metadata_reader.h"

namespace phorvex {

namespace {

constexpr const char* kSubject = "XMP-dc:Subject";
constexpr const char* kIptc = "IPTC:Keywords";
constexpr const char* kHierarchical = "XMP-lr:HierarchicalSubject";
constexpr const char* kLastXmp = "XMP-microsoft:LastKeywordXMP";
constexpr const char* kLastIptc = "XMP-microsoft:LastKeywordIPTC";
constexpr const char* kXp = "EXIF:XPKeywords";

std::string fold(std::string_view keyword) { return unicode_lower(keyword); }

std::set<std::string> folded(const std::vector<std::string>& list) {
  std::set<std::string> out;
  for (const std::string& k : list) out.insert(fold(k));
  return out;
}

// The entries of `list` whose folded form is not in `other`, each folded form once.
std::vector<std::string> missing_from(const std::vector<std::string>& list, const std::set<std::string>& other) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const std::string& k : list) {
    std::string f = fold(k);
    if (!other.count(f) && seen.insert(f).second) out.push_back(k);
  }
  return out;
}

// The last level of a hierarchical keyword ("Places|Japan|Tokyo" gives "Tokyo").
std::string_view leaf(std::string_view entry) {
  size_t bar = entry.rfind('|');
  return bar == std::string_view::npos ? entry : entry.substr(bar + 1);
}

// The tag `name` of a record read with "-g" (its groups apart): "XMP", "IPTC", "EXIF".
const ExifValue* member(const ExifValue& record, std::string_view group, std::string_view name) {
  const ExifValue* g = record.find(group);
  return g && g->is_object() ? g->find(name) : nullptr;
}

std::optional<std::vector<std::string>> list_member(const ExifValue& record, std::string_view group,
                                                    std::string_view name) {
  const ExifValue* v = member(record, group, name);
  if (!v) return std::nullopt;
  return keyword_list(v);
}

std::string arg(const char* tag, const char* op, const std::string& value) {
  return std::string("-") + tag + op + value;
}

// XPKeywords' entries: its text split at ";", each trimmed, empty ones left out.
std::optional<std::vector<std::string>> xp_entries(const ExifValue& record) {
  const ExifValue* v = member(record, "EXIF", "XPKeywords");
  if (!v) return std::nullopt;
  std::vector<std::string> entries;
  for (const std::string& text : keyword_list(v)) {
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find(';', start);
      if (end == std::string::npos) end = text.size();
      std::string_view entry = trim_white_space(std::string_view(text).substr(start, end - start));
      if (!entry.empty()) entries.emplace_back(entry);
      start = end + 1;
    }
  }
  return entries;
}

// The "-=" and "+=" arguments that apply the removals and `added` to a plain list tag.
void change_list(const char* tag, const std::vector<std::string>& held, const std::set<std::string>& removed,
                 const std::vector<std::string>& added, std::vector<std::string>& arguments) {
  for (const std::string& k : held) {
    if (removed.count(fold(k))) arguments.push_back(arg(tag, "-=", k));
  }
  const std::set<std::string> kept = folded(held);
  for (const std::string& k : added) {
    if (!kept.count(fold(k))) arguments.push_back(arg(tag, "+=", k));
  }
}

}  // namespace

std::vector<std::string> KeywordLists::shown() const {
  if (subject) return *subject;
  if (iptc) return *iptc;
  return {};
}

KeywordLists read_keyword_lists(const std::string& path) {
  ExifToolCommand cmd = exiftool_read_command_with_field_rules();
  // Grouped, with the IPTC block's character set: IPTC keywords written as UTF-8 without the
  // marker are read as UTF-8, as an import reads them.
  cmd.arg("-j").arg("-g").arg("-IPTC:CodedCharacterSet");
  for (const char* tag : {kSubject, kIptc, kHierarchical, kLastXmp, kLastIptc, kXp}) cmd.arg(std::string("-") + tag);
  cmd.arg(exiftool_path_arg(path));
  ProcessOutput out;
  try {
    out = cmd.output();
  } catch (const ProcessStartError& e) {
    throw Error(run_failure_message(e));
  }
  std::vector<ExifValue> records = parse_exiftool_records(out.stdout_bytes, out.exit_code);
  if (records.empty() || !records.front().is_object()) {
    throw Error("exiftool returned nothing for " + path);
  }
  ExifValue& record = records.front();
  read_unmarked_iptc_as_utf8(record);
  return KeywordLists{list_member(record, "XMP", "Subject"),
                      list_member(record, "IPTC", "Keywords"),
                      list_member(record, "XMP", "HierarchicalSubject"),
                      list_member(record, "XMP", "LastKeywordXMP"),
                      list_member(record, "XMP", "LastKeywordIPTC"),
                      xp_entries(record)};
}

KeywordWrite keyword_write(const KeywordEdit& edit, const KeywordLists& target,
                           const std::optional<KeywordLists>& photo, IptcKeywords iptc) {
  const bool sidecar = photo.has_value();
  // What a read showed before the save: a sidecar's own list, else the photo's.
  const std::vector<std::string> shown = sidecar && !target.subject ? photo->shown() : target.shown();
  const std::vector<std::string>& before = edit.before ? *edit.before : shown;
  const std::vector<std::string> added = missing_from(edit.after, folded(before));
  const std::vector<std::string> removed = missing_from(before, folded(edit.after));
  const std::set<std::string> removed_folded = folded(removed);

  KeywordWrite write;
  write.removed = removed;
  std::vector<std::string> subject;
  std::set<std::string> subject_folded;  // the folded forms of `subject`, kept with it
  if (target.subject) {
    for (const std::string& k : *target.subject) {
      std::string f = fold(k);
      if (removed_folded.count(f)) {
        write.arguments.push_back(arg(kSubject, "-=", k));
      } else {
        subject.push_back(k);
        subject_folded.insert(std::move(f));
      }
    }
  } else {
    // No subject list yet: it starts as the list a read showed, so that adding one keyword
    // doesn't hide the others.
    for (const std::string& k : sidecar ? photo->shown() : target.iptc.value_or(std::vector<std::string>{})) {
      std::string f = fold(k);
      if (removed_folded.count(f)) continue;
      write.arguments.push_back(arg(kSubject, "+=", k));
      subject.push_back(k);
      subject_folded.insert(std::move(f));
    }
  }
  for (const std::string& k : added) {
    if (!subject_folded.insert(fold(k)).second) continue;
    write.arguments.push_back(arg(kSubject, "+=", k));
    subject.push_back(k);
  }
  // Every other copy that holds keywords ends up holding the subject list, also keywords only
  // that copy held (a list another program kept in IPTC alone): a read of any of them shows what
  // the user set.
  auto not_in_subject = [&](const std::vector<std::string>& held) {
    std::set<std::string> out;
    for (const std::string& k : held) {
      if (!subject_folded.count(fold(k))) out.insert(fold(k));
    }
    return out;
  };
  if (target.iptc) write.iptc_added = missing_from(subject, folded(*target.iptc));
  if (target.iptc && iptc == IptcKeywords::kChanges) {
    change_list(kIptc, *target.iptc, not_in_subject(*target.iptc), subject, write.arguments);
  } else if (target.iptc) {
    if (subject.empty()) write.arguments.push_back(arg(kIptc, "=", ""));
    for (const std::string& k : subject) write.arguments.push_back(arg(kIptc, "=", k));
  }
  if (target.last_xmp) change_list(kLastXmp, *target.last_xmp, not_in_subject(*target.last_xmp), subject, write.arguments);
  if (target.last_iptc) {
    change_list(kLastIptc, *target.last_iptc, not_in_subject(*target.last_iptc), subject, write.arguments);
  }
  if (target.xp) {
    std::string text;
    for (const std::string& k : subject) text += (text.empty() ? "" : ";") + k;
    if (subject != *target.xp) write.arguments.push_back(arg(kXp, "=", text));
  }
  // A hierarchy loses the entries whose last level was removed; one where it is a middle level
  // keeps the keywords below it. An addition goes into no hierarchy.
  if (target.hierarchical) {
    for (const std::string& entry : *target.hierarchical) {
      if (removed_folded.count(fold(leaf(entry)))) write.arguments.push_back(arg(kHierarchical, "-=", entry));
    }
  }
  // The photo's keywords stay hidden behind an empty list (see empty_keyword_list.h).
  if (sidecar && subject.empty() && !photo->shown().empty()) {
    write.arguments.push_back(arg(kSubject, "+^=", ""));
  }
  write.result = subject;
  return write;
}

std::vector<std::string> rebase_keyword_edit(const KeywordEdit& edit, const std::vector<std::string>& now) {
  if (!edit.before) return edit.after;
  const std::set<std::string> removed = folded(missing_from(*edit.before, folded(edit.after)));
  std::vector<std::string> list;
  for (const std::string& k : now) {
    if (!removed.count(fold(k))) list.push_back(k);
  }
  for (const std::string& k : missing_from(edit.after, folded(*edit.before))) {
    if (!folded(list).count(fold(k))) list.push_back(k);
  }
  return list;
}

bool lists_any_of(const std::vector<std::string>& list, const std::vector<std::string>& names) {
  const std::set<std::string> wanted = folded(names);
  for (const std::string& k : list) {
    if (wanted.count(fold(k))) return true;
  }
  return false;
}

}  // namespace phorvex
