/*
 * Walks a metadata record, splits each key into groups and name, and tests the tag's value against
 * a list of needles. find_tag_values skips groups that hold no copies, value_holds descends
 * through arrays and objects, and element_holds compares one scalar as text, keyword or number.
 * without_list_element does the reverse for keyword lists, rebuilding a text from the pieces that
 * don't hold the needle. Both directions share the same splitting, XML cutting and keyword
 * comparison, so a change to one of those helpers affects what is found and what is removed alike.
 * The functions keep no state between calls.
 */
#include "app/src/editing/tag_value_search.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "app/src/core/unicode_text.h"

namespace phorvex {

namespace {

// The groups that describe the file (its name, size, dates on disk) or are worked out from other
// tags: they hold no copy of any value.
bool describes_file(const TagName& tag) {
  // Either family is enough, because a key with two groups may name one of these in the first
  // place or the second.
  for (const std::string* group : {&tag.family0, &tag.family1}) {
    if (*group == "ExifTool" || *group == "System" || *group == "File" || *group == "Composite") {
      return true;
    }
  }
  return false;
}

bool is_document(std::string_view part) {
  if (part == "Main") return true;
  // "Doc" alone is refused here, and the loop refuses "Document", so only a suffix of digits and
  // hyphens such as "Doc1-2" counts. A group wrongly taken for a document would be lost from the
  // tag's families.
  if (!part.starts_with("Doc") || part.size() == 3) return false;
  for (char c : part.substr(3)) {
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-') return false;
  }
  return true;
}

// Serves keys that carry a single group. "SubIFD1" gives EXIF by its prefix; a group not known
// here, such as "Canon", gives an empty family, not a guess.
std::string family0_of(std::string_view family1) {
  if (family1.starts_with("XMP")) return "XMP";
  if (family1 == "IFD0" || family1 == "IFD1" || family1 == "ExifIFD" || family1 == "GPS" ||
      family1 == "InteropIFD" || family1.starts_with("SubIFD")) {
    return "EXIF";
  }
  if (family1 == "IPTC" || family1 == "ExifTool" || family1 == "System" || family1 == "File" ||
      family1 == "Composite" || family1 == "Photoshop" || family1 == "ICC_Profile") {
    return std::string(family1);
  }
  return "";
}

// The text without surrounding white space or the NUL padding XP and IPTC values may carry.
std::string_view trimmed(std::string_view text) {
  // NUL is tested apart because isspace doesn't count it as white space. The cast matters for
  // UTF-8 bytes: a negative char passed to isspace is undefined behaviour. The result is a view,
  // so the caller's text must outlive it.
  while (!text.empty() && (text.back() == '\0' || std::isspace(static_cast<unsigned char>(text.back())))) {
    text.remove_suffix(1);
  }
  while (!text.empty() && (text.front() == '\0' || std::isspace(static_cast<unsigned char>(text.front())))) {
    text.remove_prefix(1);
  }
  return trim_white_space(text);
}

// Numbers and booleans become text so that a text needle "2024" also matches a JSON number 2024.
// Null, arrays and objects have no text.
std::optional<std::string> text_of(const nlohmann::ordered_json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number()) return v.dump();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  return std::nullopt;
}

// The number a value starts with: "34.0 mm" is 34, "1/250" is 0.004, "+1.5" is 1.5.
std::optional<double> leading_number(std::string_view text) {
  text = trimmed(text);
  // strtod reads up to a terminating NUL, which a string_view doesn't promise, hence the copy.
  const std::string s(text);
  const char* begin = s.c_str();
  char* end = nullptr;
  const double a = std::strtod(begin, &end);
  // An empty text leaves `end` at `begin` and returns here, so s.front() below has a character to
  // read.
  if (end == begin || !std::isfinite(a)) return std::nullopt;
  // Not hexadecimal or "inf" spelled out: a value starting with a digit, a sign or a point.
  const char first = s.front();
  if (!std::isdigit(static_cast<unsigned char>(first)) && first != '-' && first != '+' && first != '.') {
    return std::nullopt;
  }
  if (*end == '/') {
    const char* den_begin = end + 1;
    char* den_end = nullptr;
    const double b = std::strtod(den_begin, &den_end);
    // For "1/250", a is 1 and b is 250, giving 0.004. A zero or unreadable denominator falls
    // through to the numerator alone: "5/0" gives 5.
    if (den_end != den_begin && b != 0 && std::isfinite(b)) return a / b;
  }
  return a;
}

std::optional<double> number_of(const nlohmann::ordered_json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) return leading_number(v.get_ref<const std::string&>());
  return std::nullopt;
}

// Scales, rounds and compares as integers: at one decimal 34.04 and 33.96 both become 340 and
// match. Close values on two sides of a rounding step don't: 2.349 gives 23 and 2.351 gives 24.
// Negative `decimals` count as 0.
bool same_number(double a, double b, int decimals) {
  const double scale = std::pow(10.0, std::max(0, decimals));
  return std::llround(std::fabs(a) * scale) == std::llround(std::fabs(b) * scale);
}

bool same_keyword(std::string_view a, std::string_view b) {
  a = trimmed(a);
  b = trimmed(b);
  if (a == b) return true;
  // Two empty texts are already equal above; an empty one never equals a keyword with text.
  return !a.empty() && unicode_lower(a) == unicode_lower(b);
}

// A leading "<" is enough to choose the XML path; nothing checks that the markup is well formed.
bool is_xml(std::string_view text) { return trimmed(text).starts_with('<'); }

// Decodes in a single pass, so "&amp;lt;" becomes "&lt;" and not "<". Entities outside the table,
// numeric ones included, are copied as they stand.
std::string decoded_entities(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      static const std::pair<std::string_view, char> kEntities[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
      bool done = false;
      for (const auto& [entity, c] : kEntities) {
        if (text.substr(i).starts_with(entity)) {
          out += c;
          // One less than the entity's length, because the loop's own increment adds the last
          // step.
          i += entity.size() - 1;
          done = true;
          break;
        }
      }
      if (done) continue;
    }
    out += text[i];
  }
  return out;
}

// One piece of an XML text: a tag ("<Category ...>", "</Category>", "<x/>") or the text between.
struct XmlPiece {
  // A view into the text given to xml_pieces, which must outlive the pieces.
  std::string_view text;
  enum Kind { kText, kOpen, kClose, kEmpty } kind;
};

// The pieces cover the text without gaps or overlap, so joining them gives back the same bytes.
// without_list_element depends on this to leave kept markup untouched.
std::vector<XmlPiece> xml_pieces(std::string_view text) {
  std::vector<XmlPiece> pieces;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      const size_t end = text.find('>', i);
      if (end == std::string_view::npos) {
        // A "<" that is never closed can't be a tag, so the rest of the text is kept as one text
        // piece.
        pieces.push_back({text.substr(i), XmlPiece::kText});
        break;
      }
      const std::string_view tag = text.substr(i, end - i + 1);
      XmlPiece::Kind kind = XmlPiece::kOpen;
      if (tag.starts_with("</")) {
        kind = XmlPiece::kClose;
      } else if (tag.ends_with("/>") || tag.starts_with("<?") || tag.starts_with("<!")) {
        // Declarations and comments are grouped with "<x/>" because none of them opens a level
        // that a later tag closes.
        kind = XmlPiece::kEmpty;
      }
      pieces.push_back({tag, kind});
      i = end + 1;
    } else {
      const size_t end = text.find('<', i);
      const size_t stop = end == std::string_view::npos ? text.size() : end;
      pieces.push_back({text.substr(i, stop - i), XmlPiece::kText});
      i = stop;
    }
  }
  return pieces;
}

std::vector<std::string_view> split_any(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Running one step past the last character treats the end as a separator. There is therefore at
  // least one part, even for an empty text, which lets callers use parts.back() unchecked.
  // Neighbouring separators give empty parts.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// True when the entry (one item of an XP list, or a whole value) holds the keyword: the entry
// itself, or one level of its hierarchy.
bool entry_holds(std::string_view entry, const Needle& needle) {
  // The whole entry is tried before splitting, so a needle that itself contains "|" or "/" can
  // match, for a leaf needle too.
  if (same_keyword(entry, needle.text)) return true;
  const std::vector<std::string_view> parts = split_any(entry, "|/");
  if (needle.leaf_only) return same_keyword(parts.back(), needle.text);
  for (std::string_view part : parts) {
    if (same_keyword(part, needle.text)) return true;
  }
  return false;
}

// The texts of the elements of an XML list that hold no other element: the last levels of its
// hierarchies.
std::vector<std::string> xml_leaves(std::string_view text);

// True when one of the parts of `text` split at "," and ";" is `wanted`, compared with `same`.
template <typename Same>
bool some_part_is(std::string_view text, std::string_view wanted, Same same) {
  // A text without separators is no list of parts; the callers compare the whole value themselves.
  if (text.find_first_of(",;") == std::string_view::npos) return false;
  for (std::string_view part : split_any(text, ",;")) {
    if (same(trimmed(part), wanted)) return true;
  }
  return false;
}

// Expects a single value, since value_holds has already opened arrays and objects. A null matches
// no kind of needle.
bool element_holds(const nlohmann::ordered_json& v, const Needle& needle) {
  switch (needle.kind) {
    case Needle::Kind::kText: {
      const std::optional<std::string> text = text_of(v);
      // A blank needle matches nothing; without this check it would match each empty value in the
      // record.
      if (!text || trimmed(needle.text).empty()) return false;
      if (trimmed(*text) == trimmed(needle.text)) return true;
      return needle.any_part && some_part_is(*text, trimmed(needle.text),
                                             [](std::string_view a, std::string_view b) { return a == b; });
    }
    case Needle::Kind::kListElement: {
      const std::optional<std::string> text = text_of(v);
      if (!text || trimmed(needle.text).empty()) return false;
      // XML is kept out because the ";" that ends an entity such as "&amp;" would be taken for a
      // separator.
      if (needle.any_part && !is_xml(*text) &&
          some_part_is(*text, needle.text, [](std::string_view a, std::string_view b) { return same_keyword(a, b); })) {
        return true;
      }
      if (needle.leaf_only) {
        if (is_xml(*text)) {
          for (const std::string& leaf : xml_leaves(*text)) {
            if (same_keyword(leaf, needle.text)) return true;
          }
          return false;
        }
        // The leaf rule applies to each ";" item separately: in "Places|Paris;Pets|Dog" both
        // "Paris" and "Dog" are last levels.
        for (std::string_view entry : split_any(*text, ";")) {
          if (entry_holds(entry, needle)) return true;
        }
        return false;
      }
      for (const std::string& component : list_components(*text)) {
        if (same_keyword(component, needle.text)) return true;
      }
      return false;
    }
    case Needle::Kind::kNumber: {
      const std::optional<double> n = number_of(v);
      // A positive `within` takes precedence over `decimals`. Both sides lose their sign first, so
      // -33.9 matches 33.9.
      if (n && needle.within > 0) return std::fabs(std::fabs(*n) - std::fabs(needle.number)) <= needle.within;
      return n && same_number(*n, needle.number, needle.decimals);
    }
  }
  return false;
}

std::vector<std::string> xml_leaves(std::string_view text) {
  std::vector<std::string> out;
  const std::vector<XmlPiece> pieces = xml_pieces(text);
  // Looks at three neighbouring pieces at a time. In "<C>Places<C>Paris</C></C>" the text "Places"
  // is followed by another opening tag, so only "Paris" is a leaf. Writing the bound as i + 2
  // avoids unsigned wrap-around for short lists.
  for (size_t i = 0; i + 2 < pieces.size(); ++i) {
    if (pieces[i].kind != XmlPiece::kOpen) continue;
    // An element holding only text: open, text, close.
    if (pieces[i + 1].kind == XmlPiece::kText && pieces[i + 2].kind == XmlPiece::kClose) {
      std::string leaf(trimmed(decoded_entities(pieces[i + 1].text)));
      if (!leaf.empty()) out.push_back(std::move(leaf));
    }
  }
  return out;
}

}  // namespace

std::string TagName::group_and_name() const {
  std::string out;
  // "Main" is dropped like an absent document, so "XMP:XMP-dc:Main:Subject" and "XMP-dc:Subject"
  // give the same text.
  if (!document.empty() && document != "Main") out = document + ":";
  if (!family1.empty()) {
    out += family1 + ":";
  } else if (!family0.empty()) {
    out += family0 + ":";
  }
  return out + name;
}

// The last part is the name, whatever comes before it; a key without a colon gives a name and no
// groups.
TagName parse_tag_key(std::string_view key) {
  TagName tag;
  tag.key = std::string(key);
  std::vector<std::string_view> parts = split_any(key, ":");
  tag.name = std::string(parts.back());
  parts.pop_back();
  std::vector<std::string_view> groups;
  for (std::string_view part : parts) {
    // Only the first part that looks like a document is taken out, wherever it stands. This leaves
    // "IPTC:Doc1:Keywords" with one group, not two.
    if (tag.document.empty() && is_document(part)) {
      tag.document = std::string(part);
    } else {
      groups.push_back(part);
    }
  }
  if (groups.size() >= 2) {
    tag.family0 = std::string(groups[0]);
    tag.family1 = std::string(groups[1]);
  } else if (groups.size() == 1) {
    // A lone group is taken as family1, the more specific one, and its family0 is derived: "IFD0"
    // gives EXIF.
    tag.family1 = std::string(groups[0]);
    tag.family0 = family0_of(groups[0]);
  }
  return tag;
}

Needle Needle::whole_text(std::string text) {
  Needle n;
  n.kind = Kind::kText;
  n.text = std::move(text);
  return n;
}

Needle Needle::list_element(std::string text) {
  Needle n;
  n.kind = Kind::kListElement;
  n.text = std::move(text);
  return n;
}

// `within` should be above 0: at 0 the comparison falls back to rounding with `decimals` at 0,
// that is, to whole numbers.
Needle Needle::number_near(double number, double within) {
  Needle n;
  n.kind = Kind::kNumber;
  n.number = number;
  n.within = within;
  return n;
}

Needle Needle::hierarchy_leaf(std::string text) {
  // Stays a kListElement needle, so it follows the keyword rules with the level restriction added.
  Needle n = list_element(std::move(text));
  n.leaf_only = true;
  return n;
}

Needle Needle::number_to(double number, int decimals) {
  Needle n;
  n.kind = Kind::kNumber;
  n.number = number;
  n.decimals = decimals;
  return n;
}

std::vector<std::string> list_components(std::string_view text) {
  std::vector<std::string> out;
  auto add = [&](std::string_view part) {
    part = trimmed(part);
    // Duplicates are found by exact comparison, so "Beach" and "beach" are both kept; ignoring
    // case is left to same_keyword.
    if (!part.empty() && std::find(out.begin(), out.end(), part) == out.end()) out.emplace_back(part);
  };
  if (is_xml(text)) {
    for (const XmlPiece& piece : xml_pieces(text)) {
      if (piece.kind == XmlPiece::kText) add(decoded_entities(piece.text));
    }
    return out;
  }
  // "Places|Paris;Beach" gives the whole text, then "Places|Paris", "Places", "Paris" and "Beach".
  // The last item is offered twice, as entry and as part, and added once.
  add(text);
  for (std::string_view entry : split_any(text, ";")) {
    add(entry);
    for (std::string_view part : split_any(entry, "|/")) add(part);
  }
  return out;
}

// Recurses to any depth and stops at the first match. Empty arrays and objects hold nothing, and
// an object's field names are not compared.
bool value_holds(const nlohmann::ordered_json& value, const Needle& needle) {
  if (value.is_array()) {
    for (const auto& item : value) {
      if (value_holds(item, needle)) return true;
    }
    return false;
  }
  if (value.is_object()) {
    for (const auto& [name, item] : value.items()) {
      if (value_holds(item, needle)) return true;
    }
    return false;
  }
  return element_holds(value, needle);
}

std::vector<TagHit> find_tag_values(const nlohmann::ordered_json& record, std::span<const Needle> needles) {
  std::vector<TagHit> hits;
  if (!record.is_object()) return hits;
  for (const auto& [key, value] : record.items()) {
    if (key.find(':') == std::string::npos) continue;  // "SourceFile"
    TagName tag = parse_tag_key(key);
    if (describes_file(tag)) continue;
    for (size_t i = 0; i < needles.size(); ++i) {
      const Needle& needle = needles[i];
      // The name filter runs before the value comparison and ignores groups: "Subject" admits that
      // name from whichever namespace it comes.
      if (!needle.names.empty() &&
          std::find(needle.names.begin(), needle.names.end(), tag.name) == needle.names.end()) {
        continue;
      }
      // The tag and the value are copied into the hit, so hits stay valid after the record is
      // gone.
      if (value_holds(value, needle)) hits.push_back(TagHit{tag, i, value});
    }
  }
  return hits;
}

// Expects a keyword needle and doesn't check its kind. Kept pieces are copied as written, with
// their entities still encoded; decoding happens only for the comparison.
std::string without_list_element(std::string_view text, const Needle& needle) {
  if (is_xml(text)) {
    const std::vector<XmlPiece> pieces = xml_pieces(text);
    // A keyword is a tree's last level: that leaf goes, the levels above it stay.
    if (needle.leaf_only) {
      std::string out;
      for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].kind == XmlPiece::kOpen && i + 2 < pieces.size() && pieces[i + 1].kind == XmlPiece::kText &&
            pieces[i + 2].kind == XmlPiece::kClose && same_keyword(decoded_entities(pieces[i + 1].text), needle.text)) {
          // Together with the loop's increment this skips the opening tag, the text and the
          // closing tag. A parent left without children stays in the output.
          i += 2;
          continue;
        }
        out += pieces[i].text;
      }
      return out;
    }
    // The end of the element opened at piece `i` (its last piece).
    auto element_end = [&](size_t i) {
      // Counts opening tags up and closing tags down, so nested elements of the same name are
      // matched properly. If the tags don't balance, the last piece is answered, which keeps the
      // index in range.
      int depth = 0;
      for (size_t j = i; j < pieces.size(); ++j) {
        if (pieces[j].kind == XmlPiece::kOpen) ++depth;
        if (pieces[j].kind == XmlPiece::kClose && --depth == 0) return j;
      }
      return pieces.size() - 1;
    };
    // The entries are the elements inside the list's root element (or the top elements when
    // there is no root); an entry holding the value at any level goes whole.
    size_t first = 0;
    while (first < pieces.size() && pieces[first].kind != XmlPiece::kOpen) ++first;
    // White space after the last closing tag must not count, or a root followed by a line break
    // would not be recognised as spanning the list.
    size_t last = pieces.size();
    while (last > 0 && pieces[last - 1].kind == XmlPiece::kText && trimmed(pieces[last - 1].text).empty()) --last;
    // The first element is a root if it ends where the content ends. In "<a>..</a><b>..</b>" it
    // ends earlier, so both top elements are entries.
    const bool rooted = first < pieces.size() && element_end(first) + 1 == last;
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
      const bool entry = pieces[i].kind == XmlPiece::kOpen && (!rooted || i != first);
      if (entry) {
        const size_t end = element_end(i);
        bool holds = false;
        for (size_t j = i; j <= end; ++j) {
          const bool leaf = j > i && pieces[j - 1].kind == XmlPiece::kOpen && j < end &&
                            pieces[j + 1].kind == XmlPiece::kClose;
          // A match at any depth marks the entry: removing "Paris" from an entry
          // "<C>Places<C>Paris</C></C>" takes "Places" along with it.
          holds |= pieces[j].kind == XmlPiece::kText && (!needle.leaf_only || leaf) &&
                   same_keyword(decoded_entities(pieces[j].text), needle.text);
        }
        if (holds) {
          i = end;
          continue;
        }
        for (size_t j = i; j <= end; ++j) out += pieces[j].text;
        // Jumping to the entry's end keeps its nested elements from being visited again as entries
        // of their own.
        i = end;
        continue;
      }
      out += pieces[i].text;
    }
    return out;
  }
  std::string out;
  for (std::string_view entry : split_any(text, ";")) {
    // Blank items are dropped along with the matches, so a kept item has text and `out` is
    // non-empty after the first one. The separator test below relies on that: "a;b;c" without "b"
    // gives "a;c", with no stray ";".
    if (entry_holds(entry, needle) || trimmed(entry).empty()) continue;
    if (!out.empty()) out += ';';
    out += entry;
  }
  return out;
}

}  // namespace phorvex
