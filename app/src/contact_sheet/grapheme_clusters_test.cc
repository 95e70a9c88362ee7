/*
 * Checks where grapheme_cluster_starts splits a text, by comparing readable strings instead of
 * byte offsets. Each case goes through clusters_of, which turns the offsets back into pieces
 * joined by "|", and the result must match the expected string exactly. The cases share no state,
 * so their order doesn't matter.
 */
#include "app/src/contact_sheet/grapheme_clusters.h"

#include <gtest/gtest.h>

#include <string>

namespace phorvex {
namespace {

// The clusters of a text, joined by "|".
std::string clusters_of(const std::string& text) {
  const std::vector<size_t> starts = grapheme_cluster_starts(text);
  std::string out;
  // The last offset is the text's size, so n clusters come as n + 1 offsets: "a\r\nb" gives {0, 1,
  // 3, 4} and three pieces. An empty text gives {0}, and the loop doesn't run; writing the bound
  // as i + 1 avoids subtracting from an unsigned size.
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    if (i > 0) out += "|";
    out += text.substr(starts[i], starts[i + 1] - starts[i]);
  }
  return out;
}

struct ClusterCase {
  const char* what;
  // Must be valid UTF-8, which the function under test requires. A "|" in it would look like a
  // boundary in the result.
  std::string text;
  std::string expected;
};

TEST(GraphemeClustersTest, FollowTheRulesOfUnicode15_1) {
  const ClusterCase cases[] = {
      {"empty", "", ""},
      {"Latin", "ab", "a|b"},
      {"carriage return and line feed are one", "a\r\nb", "a|\r\n|b"},
      {"controls stand alone, even before a mark", "a\t\u0301b", "a|\t|\u0301|b"},
      {"a letter with its marks (NFD Vietnamese)", "e\u0323\u0302t", "e\u0323\u0302|t"},
      {"Hebrew with niqqud", "שָׁלוֹם", "שָׁ|ל|וֹ|ם"},
      {"Arabic with marks", "مُحَمَّد", "مُ|حَ|مَّ|د"},
      {"Thai spacing vowel", "กำไร", "กำ|ไ|ร"},
      {"Devanagari conjunct with its vowel sign", "क्षिक्षि", "क्षि|क्षि"},
      {"Devanagari words", "दिल्ली में", "दि|ल्ली| |में"},
      {"Devanagari conjunct through a joiner", "क्\u200Dष", "क्\u200Dष"},
      {"Devanagari conjunct through a nukta", "क़्ष", "क़्ष"},
      {"Bengali conjuncts", "ক্ষমা স্ত্রী", "ক্ষ|মা| |স্ত্রী"},
      {"Gujarati, Oriya and Telugu conjuncts", "ક્ષ ଷ୍ଟ క్ష", "ક્ષ| |ଷ୍ଟ| |క్ష"},
      {"Tamil's virama links nothing", "க்ஷ", "க்|ஷ"},
      {"a virama at the end", "क्", "क्"},
      {"a virama before a space", "क् ष", "क्| |ष"},
      {"Khmer stacked consonants", "ស្ត្រីក្ក", "ស្ត្រី|ក្ក"},
      // The tall and the plain AA of Myanmar are letters of their own to the rules.
      {"Myanmar stacked consonants and kinzi", "မ္ဘာ င်္ဂ", "မ္ဘ|ာ| |င်္ဂ"},
      {"Tai Tham stacked consonants", "ᨠ᩠ᨠᨠ", "ᨠ᩠ᨠ|ᨠ"},
      {"emoji sequences", "👨‍👩‍👧👍🏽1️⃣", "👨‍👩‍👧|👍🏽|1️⃣"},
      {"a joiner after a letter joins nothing", "a\u200D👍", "a\u200D|👍"},
      {"flags pair up", "🇫🇷🇩🇪🇮", "🇫🇷|🇩🇪|🇮"},
      {"Hangul syllables and jamo", "한국\u1112\u1161\u11AB", "한|국|\u1112\u1161\u11AB"},
      {"a prepended mark", "\u0600\u0661\u0662", "\u0600\u0661|\u0662"},
  };
  // EXPECT_EQ lets the remaining cases run after a mismatch, and `what` names the one that failed.
  for (const ClusterCase& c : cases) EXPECT_EQ(clusters_of(c.text), c.expected) << c.what;
}

}  // namespace
}  // namespace phorvex
