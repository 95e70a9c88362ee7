#include "app/src/contact_sheet/grapheme_clusters.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace phorvex {

namespace {

enum GraphemeBreak : uint8_t {
  kOther,
  kCR,
  kLF,
  kControl,
  kExtend,
  kZWJ,
  kRegionalIndicator,
  kPrepend,
  kSpacingMark,
  kL,
  kV,
  kT,
  kLV,
  kLVT,
};

enum Flag : uint8_t {
  kPictographic = 1,
  kConjunctMask = 6,  // Indic_Conjunct_Break
  kConjunctConsonant = 2,
  kConjunctExtend = 4,
  kConjunctLinker = 6,
  kStacker = 8,
};

struct Range {
  uint32_t first;
  uint32_t last;
  uint8_t grapheme_break;
  uint8_t flags;
};

constexpr Range kRanges[] = {
#include "app/src/contact_sheet/grapheme_break_table.inc"
};

struct Properties {
  uint8_t grapheme_break = kOther;
  uint8_t flags = 0;
  uint8_t conjunct() const { return flags & kConjunctMask; }
};

Properties properties(uint32_t c) {
  auto it = std::upper_bound(std::begin(kRanges), std::end(kRanges), c,
                             [](uint32_t v, const Range& r) { return v < r.first; });
  if (it == std::begin(kRanges)) return {};
  --it;
  if (c > it->last) return {};
  return {it->grapheme_break, it->flags};
}

bool is_control(uint8_t b) { return b == kCR || b == kLF || b == kControl; }

// What the characters since the last boundary say about the rules that look back further than
// one character.
struct Context {
  // An Extended_Pictographic character followed by Extend characters only (GB11), and then a ZWJ.
  bool pictographic = false;
  bool pictographic_zwj = false;
  // An Indic consonant followed by conjunct Extend or Linker characters only (GB9c), and whether
  // a Linker is among them.
  bool consonant = false;
  bool linked = false;
  // Regional indicators in a row (GB12, GB13).
  int regional = 0;

  void take(const Properties& p) {
    const uint8_t b = p.grapheme_break;
    pictographic_zwj = pictographic && b == kZWJ;
    if (p.flags & kPictographic) {
      pictographic = true;
    } else if (b != kExtend) {
      pictographic = false;
    }
    if (p.conjunct() == kConjunctConsonant) {
      consonant = true;
      linked = false;
    } else if (consonant && p.conjunct() == kConjunctLinker) {
      linked = true;
    } else if (!(consonant && p.conjunct() == kConjunctExtend)) {
      consonant = linked = false;
    }
    regional = b == kRegionalIndicator ? regional + 1 : 0;
  }
};

bool breaks_between(const Properties& before, const Properties& after, const Context& context) {
  const uint8_t a = before.grapheme_break, b = after.grapheme_break;
  if (a == kCR && b == kLF) return false;                          // GB3
  if (is_control(a) || is_control(b)) return true;                 // GB4, GB5
  if (a == kL && (b == kL || b == kV || b == kLV || b == kLVT)) return false;  // GB6
  if ((a == kLV || a == kV) && (b == kV || b == kT)) return false;  // GB7
  if ((a == kLVT || a == kT) && b == kT) return false;             // GB8
  if (b == kExtend || b == kZWJ || b == kSpacingMark) return false;  // GB9, GB9a
  if (a == kPrepend) return false;                                 // GB9b
  if (context.linked && after.conjunct() == kConjunctConsonant) return false;  // GB9c
  if (before.flags & kStacker) return false;  // a stacker's consonant comes with it
  if (context.pictographic_zwj && (after.flags & kPictographic)) return false;  // GB11
  if (a == kRegionalIndicator && b == kRegionalIndicator && context.regional % 2 == 1) {
    return false;                                                  // GB12, GB13
  }
  return true;                                                     // GB999
}

}  // namespace

std::vector<size_t> grapheme_cluster_starts(std::string_view utf8) {
  std::vector<size_t> starts{0};
  if (utf8.empty()) return starts;
  const char* begin = utf8.data();
  const char* end = begin + utf8.size();
  Context context;
  Properties before = properties(g_utf8_get_char(begin));
  context.take(before);
  for (const char* p = g_utf8_next_char(begin); p < end; p = g_utf8_next_char(p)) {
    const Properties after = properties(g_utf8_get_char(p));
    if (breaks_between(before, after, context)) {
      starts.push_back(static_cast<size_t>(p - begin));
      context = {};
    }
    context.take(after);
    before = after;
  }
  starts.push_back(utf8.size());
  return starts;
}

}  // namespace phorvex
