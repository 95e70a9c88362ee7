#include "app/src/editing/save_read_back.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "app/platform/quit_request.h"
#include "app/platform/user_messages.h"
#include "app/src/core/error.h"
#include "app/src/core/unicode_text.h"
#include "app/src/core/utf8.h"
#include "app/src/editing/exiftool_write.h"
#include "app/src/editing/tag_roles.h"
#include "app/src/editing/tag_value_search.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/exiftool/field_tags.h"
#include "app/src/exiftool/metadata_reader.h"

namespace phorvex {

namespace {

using Json = nlohmann::ordered_json;

// The groups a save writes; the maker notes and the file's own description are no copies of a
// field (ExifTool keeps what of the maker notes it can in step by itself).
bool written_group(const TagName& tag) {
  return tag.family0 == "EXIF" || tag.family0 == "IPTC" || tag.family0 == "XMP";
}

// Embedded pictures carry their own metadata, which no save writes.
bool main_document(const TagName& tag) { return tag.document.empty() || tag.document == "Main"; }

std::string_view bare_name(std::string_view tag) {
  const size_t colon = tag.rfind(':');
  return colon == std::string_view::npos ? tag : tag.substr(colon + 1);
}

// Every tag name a field is read from, written to or cleared from.
std::vector<std::string> field_names(const FieldTags& field) {
  std::set<std::string> names;
  for (auto list : {&field.read, &field.write, &field.clear}) {
    for (std::string_view tag : *list) names.emplace(bare_name(tag));
  }
  for (const FieldTags::WhereHeld& held : field.write_where_held) names.emplace(bare_name(held.tag));
  names.emplace(bare_name(field.sidecar));
  // MWG's date goes to XMP-photoshop:DateCreated; the date a file was changed is no copy of it.
  if (field.key == "dateTaken") {
    names.emplace("DateCreated");
    names.erase("ModifyDate");
  }
  if (field.key == "lens") names.emplace("LensID");
  return {names.begin(), names.end()};
}

// Fields whose values are numbers, with the decimals two values must agree to.
std::optional<int> number_decimals(std::string_view key) {
  if (key == "focalLength" || key == "aperture") return 1;
  if (key == "shutterSpeed") return 6;
  if (key == "gpsLat" || key == "gpsLon") return 5;
  if (key == "iso" || key == "rating") return 0;
  return std::nullopt;
}

// The needle of one value of a field; it is looked for only in the tags of the field's role.
Needle field_needle(const FieldTags& field, const std::string& value) {
  if (std::optional<int> decimals = number_decimals(field.key)) {
    return Needle::number_to(std::strtod(value.c_str(), nullptr), *decimals);
  }
  return Needle::whole_text(value);
}

// True when `tag` is a copy of the field `key`, one the save may write or clear.
bool own_copy(const TagName& tag, std::string_view key) {
  const std::optional<TagRole> role = field_role(key);
  return role && written_group(tag) && main_document(tag) && tag_role(tag) == *role;
}

std::optional<int> saved_percent(const std::optional<std::string>& rating) {
  if (!rating) return std::nullopt;
  return rating_percent(std::strtol(rating->c_str(), nullptr, 10));
}

// True when the needle's number parses (a number field whose value text isn't one has no needle).
bool usable(const Needle& needle, const std::string& value) {
  if (needle.kind != Needle::Kind::kNumber) return !value.empty();
  char* end = nullptr;
  std::strtod(value.c_str(), &end);
  return end != value.c_str() && std::isfinite(needle.number);
}

// The copies a write of a field's value targeted, by family 0 and name (where the family holds
// the field): the file's EXIF and XMP copies (IPTC's where the save wrote text into it), or the
// sidecar's XMP tag.
struct Copy {
  std::string family0;
  std::string family1;  // empty: any
  std::string name;
};

std::vector<Copy> targeted_copies(std::string_view key, const SaveExpectation& e) {
  const FieldTags* field = field_tags_of(key);
  if (!field) return {};
  auto xmp = [&] {
    const std::string_view s = field->sidecar;
    const size_t colon = s.find(':');
    return Copy{"XMP", std::string(s.substr(0, colon)), std::string(s.substr(colon + 1))};
  };
  if (e.sidecar) return {xmp()};
  std::vector<Copy> out;
  auto exif = [&](const char* name) { out.push_back({"EXIF", "", name}); };
  auto iptc = [&](const char* name) {
    if (e.iptc_text) out.push_back({"IPTC", "", name});
  };
  if (key == "lens") exif("LensModel");
  if (key == "focalLength") exif("FocalLength");
  if (key == "aperture") exif("FNumber");
  if (key == "shutterSpeed") exif("ExposureTime");
  if (key == "iso") exif("ISO");
  if (key == "gpsLat") exif("GPSLatitude");
  if (key == "gpsLon") exif("GPSLongitude");
  if (key == "copyright") {
    exif("Copyright");
    iptc("CopyrightNotice");
  }
  if (key == "artist") {
    exif("Artist");
    iptc("By-line");
  }
  if (key == "caption") {
    exif("ImageDescription");
    iptc("Caption-Abstract");
  }
  if (key == "dateTaken") {
    exif("DateTimeOriginal");
    out.push_back({"XMP", "XMP-photoshop", "DateCreated"});
  }
  if (key == "copyright" || key == "artist" || key == "caption" || key == "title" || key == "rating" ||
      key == "colorLabel") {
    out.push_back(xmp());
  }
  return out;
}

std::vector<std::string> texts_of(const Json& value) {
  std::vector<std::string> out;
  if (value.is_array()) {
    for (const Json& item : value) {
      for (std::string& t : texts_of(item)) out.push_back(std::move(t));
    }
  } else if (value.is_string()) {
    out.push_back(value.get<std::string>());
  } else if (value.is_number()) {
    out.push_back(value.dump());
  }
  return out;
}

// True when a targeted copy's value is the saved one. IPTC keeps only so many bytes of a text:
// a copy cut short of the value counts (the save warned of it).
bool holds_saved_value(const TagName& tag, const Json& value, std::string_view key, const std::string& saved) {
  const FieldTags* field = field_tags_of(key);
  if (!field) return false;
  const Needle needle = field_needle(*field, saved);
  if (key == "dateTaken") {
    for (const std::string& t : texts_of(value)) {
      if (t.substr(0, 19) == saved.substr(0, 19)) return true;
    }
    return false;
  }
  if (value_holds(value, needle)) return true;
  if (tag.family0 == "IPTC") {
    for (const std::string& t : texts_of(value)) {
      if (!t.empty() && saved.starts_with(t)) return true;
    }
  }
  return false;
}

std::string fold(std::string_view s) { return unicode_lower(trim_white_space(s)); }

// The entries a keyword copy lists: a list's items, an XP text's ";"-separated entries.
std::vector<std::string> keyword_entries(const TagName& tag, const Json& value) {
  std::vector<std::string> out;
  for (const std::string& t : texts_of(value)) {
    if (tag.name != "XPKeywords") {
      out.push_back(t);
      continue;
    }
    size_t start = 0;
    while (start <= t.size()) {
      size_t end = t.find(';', start);
      if (end == std::string::npos) end = t.size();
      std::string_view entry = trim_white_space(std::string_view(t).substr(start, end - start));
      if (!entry.empty()) out.emplace_back(entry);
      start = end + 1;
    }
  }
  return out;
}

// The keyword copies every list must be in: XMP's subject, IPTC's keywords, Windows' lists.
bool keyword_copy(const TagName& tag) {
  return (tag.family1 == "XMP-dc" && tag.name == "Subject") || (tag.family0 == "IPTC" && tag.name == "Keywords") ||
         (tag.family1 == "XMP-microsoft" && (tag.name == "LastKeywordXMP" || tag.name == "LastKeywordIPTC")) ||
         (tag.family0 == "EXIF" && tag.name == "XPKeywords");
}

// The entries of one keyword copy, ready to be asked for keyword after keyword: folded, and for
// IPTC, which may hold a keyword cut short, its longer entries as they are with their lengths.
struct ListedKeywords {
  std::set<std::string> folded;
  std::set<std::string> cut;
  std::set<size_t> cut_sizes;
};

ListedKeywords listed_keywords(const TagName& tag, const std::vector<std::string>& entries) {
  ListedKeywords listed;
  for (const std::string& e : entries) {
    listed.folded.insert(fold(e));
    if (tag.family0 == "IPTC" && e.size() >= 32) {
      listed.cut.insert(e);
      listed.cut_sizes.insert(e.size());
    }
  }
  return listed;
}

// True when the copy lists `keyword` (letter case aside; IPTC may hold it cut short).
bool lists_keyword(const ListedKeywords& listed, const std::string& keyword) {
  if (listed.folded.count(fold(keyword))) return true;
  for (size_t size : listed.cut_sizes) {
    if (size <= keyword.size() && listed.cut.count(keyword.substr(0, size))) return true;
  }
  return false;
}

std::string tag_arg(const TagName& tag) { return "-" + tag.family1 + ":" + tag.name; }

// The field checks of one record.
void check_fields(const Json& record, const SaveExpectation& e, ReadBackFindings& found) {
  for (const SavedField& saved : e.fields) {
    const FieldTags* field = field_tags_of(saved.key);
    if (!field) continue;
    std::set<std::string> fixed;  // the tags already named for this field
    auto misplaced = [&](const TagName& tag, std::string fix) {
      if (!fixed.insert(tag.group_and_name()).second) return;
      found.copies.push_back({tag.group_and_name(), std::string(field->label)});
      found.fixes.push_back(std::move(fix));
    };
    const std::string write_value = saved.value.value_or("");
    // (a) every targeted copy holds the new value.
    if (saved.value) {
      for (const Copy& copy : targeted_copies(saved.key, e)) {
        bool present = false;
        bool right = false;
        TagName wrong;
        for (const auto& [key, value] : record.items()) {
          const TagName tag = parse_tag_key(key);
          if (!main_document(tag) || tag.family0 != copy.family0 || tag.name != copy.name) continue;
          if (!copy.family1.empty() && tag.family1 != copy.family1) continue;
          present = true;
          if (holds_saved_value(tag, value, saved.key, *saved.value)) {
            right = true;
          } else {
            wrong = tag;
          }
        }
        if (right) continue;
        if (present) {
          misplaced(wrong, tag_arg(wrong) + "=" + write_value);
        } else {
          TagName tag;
          tag.family0 = copy.family0;
          tag.family1 = copy.family1.empty() ? copy.family0 : copy.family1;
          tag.name = copy.name;
          misplaced(tag, tag_arg(tag) + "=" + write_value);
        }
      }
    }
    // A read takes the ISO from the maker notes' reckoning when the camera left one there: a
    // value no write of EXIF or XMP changes.
    if (saved.key == "iso" && saved.value && !e.sidecar) {
      for (const auto& [key, value] : record.items()) {
        const TagName tag = parse_tag_key(key);
        if (tag.family1 != "Composite" || tag.name != "ISO" || !value.is_number()) continue;
        if (!value_holds(value, field_needle(*field, *saved.value))) found.unwritable.push_back(std::string(field->label));
      }
    }
    // (a') the rating's percentage copies hold the new rating's percentage, or are gone with it.
    if (saved.key == "rating") {
      const std::optional<int> percent = saved_percent(saved.value);
      for (const auto& [key, value] : record.items()) {
        const TagName tag = parse_tag_key(key);
        if (tag.name != "RatingPercent" || !own_copy(tag, saved.key)) continue;
        const bool right = percent && value_holds(value, Needle::number_to(*percent, 0));
        if (!right) misplaced(tag, tag_arg(tag) + "=" + (percent ? std::to_string(*percent) : ""));
      }
    }
    // (b) no copy of the field still holds an old value. Other tags are no copies, whatever they
    // hold: a city named like the old title, a resolution equal to a removed keyword.
    std::vector<Needle> needles;
    for (const std::string& old : saved.old) {
      if (saved.value && old == *saved.value) continue;
      Needle needle = field_needle(*field, old);
      if (!usable(needle, old)) continue;
      if (saved.value && value_holds(Json(*saved.value), needle) && needle.kind == Needle::Kind::kNumber) continue;
      needles.push_back(std::move(needle));
    }
    for (const TagHit& hit : find_tag_values(record, needles)) {
      const TagName& tag = hit.tag;
      if (!own_copy(tag, saved.key) || tag.name == "RatingPercent") continue;
      if (saved.value && holds_saved_value(tag, hit.value, saved.key, *saved.value)) continue;
      misplaced(tag, tag_arg(tag) + "=" + write_value);
    }
  }
}

// The keyword checks of one record.
void check_keywords(const Json& record, const SaveExpectation& e, ReadBackFindings& found) {
  const std::vector<std::string> list = e.keywords.value_or(std::vector<std::string>{});
  // Each gone keyword twice: as an entry of a flat list, and as the last level of a hierarchy
  // (a hierarchy where it is a middle level keeps the keywords below it).
  std::vector<Needle> needles;
  for (const std::string& k : e.gone_keywords) {
    if (trim_white_space(k).empty()) continue;
    needles.push_back(Needle::list_element(k));
    needles.push_back(Needle::hierarchy_leaf(k));
  }
  // Per tag: the entries to take out and the keywords to add.
  struct TagFix {
    TagName tag;
    Json value;
    std::vector<size_t> gone;  // needles it holds
    std::vector<std::string> missing;
  };
  std::vector<TagFix> fixes;
  auto fix_of = [&](const TagName& tag, const Json& value) -> TagFix& {
    for (TagFix& f : fixes) {
      if (f.tag.key == tag.key) return f;
    }
    fixes.push_back({tag, value, {}, {}});
    return fixes.back();
  };
  for (const TagHit& hit : find_tag_values(record, needles)) {
    const TagName& tag = hit.tag;
    if (!written_group(tag) || !main_document(tag)) continue;
    const TagRole role = tag_role(tag);
    const bool flat = role == TagRole::kKeywords && !needles[hit.needle].leaf_only;
    const bool tree = role == TagRole::kKeywordHierarchy && needles[hit.needle].leaf_only;
    if (flat || tree) fix_of(tag, hit.value).gone.push_back(hit.needle);
  }
  if (e.keywords) {
    bool subject = false;
    for (const auto& [key, value] : record.items()) {
      const TagName tag = parse_tag_key(key);
      if (!main_document(tag) || !keyword_copy(tag)) continue;
      subject |= tag.family1 == "XMP-dc";
      const ListedKeywords listed = listed_keywords(tag, keyword_entries(tag, value));
      for (const std::string& k : list) {
        if (!lists_keyword(listed, k)) fix_of(tag, value).missing.push_back(k);
      }
    }
    if (!subject && !list.empty()) {
      TagName tag = parse_tag_key("XMP:XMP-dc:Subject");
      fix_of(tag, Json()).missing = list;
    }
  }
  for (const TagFix& f : fixes) {
    found.copies.push_back({f.tag.group_and_name(), "Keywords"});
    const std::string arg = tag_arg(f.tag);
    if (f.tag.name == "XPKeywords") {
      // One text: written whole as the list the user set.
      std::string text;
      for (const std::string& k : list) text += (text.empty() ? "" : ";") + k;
      found.fixes.push_back(arg + "=" + text);
      continue;
    }
    if (f.value.is_array()) {
      for (const Json& item : f.value) {
        for (size_t n : f.gone) {
          if (value_holds(item, needles[n])) {
            found.fixes.push_back(arg + "-=" + texts_of(item).front());
            break;
          }
        }
      }
    } else if (!f.gone.empty()) {
      const std::string whole = texts_of(f.value).empty() ? "" : texts_of(f.value).front();
      std::string rest = whole;
      for (size_t n : f.gone) rest = without_list_element(rest, needles[n]);
      // A list left with no entry (an XML list's bare root) goes.
      const bool emptied = list_components(rest).empty() || rest == whole;
      found.fixes.push_back(emptied ? arg + "-=" + whole : arg + "=" + rest);
    }
    for (const std::string& k : f.missing) found.fixes.push_back(arg + "+=" + k);
  }
}

std::string copies_message(const ReadBackFindings& found, const SaveExpectation& e,
                           const std::vector<std::string>& warnings) {
  std::vector<std::string> labels;
  std::string tags;
  for (const auto& copy : found.copies) {
    if (std::find(labels.begin(), labels.end(), copy.label) == labels.end()) labels.push_back(copy.label);
    tags += (tags.empty() ? "" : ", ") + copy.tag;
  }
  std::string names;
  for (const std::string& label : labels) names += (names.empty() ? "" : ", ") + label;
  std::string message = names + " not saved in every copy of the " + (e.sidecar ? "sidecar" : "file") +
                        ": " + tags + " still differ after the save";
  std::string said;
  for (const std::string& w : warnings) said += w + "\n";
  if (const std::string words = exiftool_words(said, ""); !words.empty()) message += " (" + words + ")";
  return message;
}

}  // namespace

struct ReadBacks::Request {
  std::string path;
  std::optional<Json> record;
  std::string error;
  bool done = false;
};

std::vector<std::string> stored_field_values(const ExifValue& record, std::string_view key) {
  std::vector<std::string> out;
  const FieldTags* field = field_tags_of(key);
  if (!field || !record.is_object()) return out;
  const std::vector<std::string> names = field_names(*field);
  auto add = [&](const ExifValue& v) {
    std::optional<std::string> text = v.original_text();
    if (!text || trim_white_space(*text).empty()) return;
    if (std::find(out.begin(), out.end(), *text) == out.end()) out.push_back(std::move(*text));
  };
  for (const char* group : {"EXIF", "IPTC", "XMP"}) {
    const ExifValue* g = record.find(group);
    if (!g || !g->is_object()) continue;
    for (const std::string& name : names) {
      const ExifValue* v = g->find(name);
      if (!v) continue;
      if (v->is_array()) {
        for (const ExifValue& item : v->items()) add(item);
      } else {
        add(*v);
      }
    }
  }
  return out;
}

std::vector<std::string> gone_keywords(const KeywordLists& target, const KeywordWrite& write) {
  std::set<std::string> kept;
  for (const std::string& k : write.result) kept.insert(fold(k));
  std::vector<std::string> out;
  std::set<std::string> seen;
  auto add = [&](const std::string& k) {
    const std::string f = fold(k);
    if (f.empty() || kept.count(f) || !seen.insert(f).second) return;
    out.push_back(k);
  };
  for (const std::string& k : write.removed) add(k);
  for (const auto* list : {&target.subject, &target.iptc, &target.last_xmp, &target.last_iptc, &target.xp}) {
    if (*list) {
      for (const std::string& k : **list) add(k);
    }
  }
  return out;
}

ReadBackFindings check_read_back(const Json& record, const SaveExpectation& expect) {
  ReadBackFindings found;
  if (!record.is_object()) return found;
  check_fields(record, expect, found);
  check_keywords(record, expect, found);
  return found;
}

Json ReadBacks::read(const std::string& path) {
  auto request = std::make_shared<Request>();
  request->path = path;
  std::unique_lock<std::mutex> lock(mu_);
  queue_.push_back(request);
  while (!request->done) {
    // Waits while every run allowed is busy, or while a run has taken this file and nothing else
    // is queued; otherwise runs what is queued (this file, or files queued behind it).
    if (running_ >= runs_ || queue_.empty()) {
      cv_.wait(lock);
      continue;
    }
    ++running_;
    std::vector<std::shared_ptr<Request>> batch = std::move(queue_);
    queue_.clear();
    lock.unlock();
    std::string failure;
    ProcessOutput out;
    try {
      ExifToolCommand cmd = exiftool_read_command_with_config();
      // The groups a save writes, whole, and the one composite tag a read may take a saved
      // field from (a Canon's ISO, worked out of its maker notes): ExifTool then works out no
      // other composite tag.
      for (const char* a : {"-j", "-a", "-G0:1", "-n", "-u", "-EXIF:all", "-IPTC:all", "-XMP:all", "-Composite:ISO"}) {
        cmd.arg(a);
      }
      for (const auto& r : batch) cmd.arg(exiftool_path_arg(r->path));
      out = cmd.output();
    } catch (const ProcessStartError& e) {
      failure = run_failure_message(e);
    }
    Json records = Json::array();
    if (failure.empty()) {
      try {
        records = Json::parse(lossy_utf8(out.stdout_bytes));
      } catch (const std::exception& e) {
        if (!trim_white_space(out.stdout_bytes).empty()) failure = std::string("failed to parse exiftool output: ") + e.what();
      }
    }
    for (const auto& r : batch) {
      const std::string source = exiftool_source_name(exiftool_path_arg(r->path));
      if (records.is_array()) {
        for (const Json& rec : records) {
          if (rec.is_object() && rec.value("SourceFile", "") == source) r->record = rec;
        }
      }
      if (!r->record) {
        r->error = !failure.empty() ? failure
                                    : "exiftool could not read back " + lossy_utf8(r->path) + ": " +
                                          std::string(trim_white_space(lossy_utf8(out.stderr_bytes)));
      }
    }
    lock.lock();
    for (const auto& r : batch) r->done = true;
    --running_;
    cv_.notify_all();
  }
  if (!request->record) throw Error(request->error);
  return std::move(*request->record);
}

std::string maker_notes_iso_message() {
  return "ISO not saved: a read of the file takes it from the camera's maker notes, which a save doesn't "
         "change (sidecar mode can save it)";
}

void prove_save(ReadBacks& reads, const std::string& target, const SaveExpectation& expect,
                const std::vector<std::string>& warnings) {
  ReadBackFindings found = check_read_back(reads.read(target), expect);
  if (!found.unwritable.empty()) throw Error(maker_notes_iso_message());
  if (found.empty()) return;
  // A process that is quitting starts no further write: what the read-back found stays unmended
  // and the photo fails with its edits kept.
  if (quit_requested()) throw Error(copies_message(found, expect, warnings));
  std::vector<std::string> said = warnings;
  std::vector<std::string> args;
  if (expect.sidecar) args.push_back("-overwrite_original");
  args.insert(args.end(), found.fixes.begin(), found.fixes.end());
  args.push_back(exiftool_path_arg(target));
  try {
    for (std::string& w : run_exiftool_write(exiftool_command_with_field_rules(), args)) {
      if (std::find(said.begin(), said.end(), w) == said.end()) said.push_back(std::move(w));
    }
  } catch (const ExifToolFailure& e) {
    // A run that wrote nothing fails with the warnings already named.
    const std::string& what = e.complaint();
    const bool known = std::any_of(said.begin(), said.end(),
                                   [&](const std::string& w) { return what.find(w) != std::string::npos; });
    if (!known) said.push_back(what);
  } catch (const Error& e) {
    said.push_back(e.what());
  }
  found = check_read_back(reads.read(target), expect);
  if (!found.empty()) throw Error(copies_message(found, expect, said));
}

}  // namespace phorvex
