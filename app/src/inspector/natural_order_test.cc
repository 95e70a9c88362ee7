#include "app/src/inspector/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace phorvex {
namespace {

TEST(NaturalOrderTest, ComparesNamesByDigitValueAndLowerCase) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  const Case cases[] = {
      {"IMG_2.jpg", "IMG_10.JPG", -1},
      {"/x/IMG_1.jpg", "/a/img_2.jpg", -1},  // only the names count
      {"a1.jpg", "a01.jpg", -1},             // equal values: fewer leading zeros first
      {"a01.jpg", "a001.jpg", -1},
      {"a1.jpg", "a_.jpg", -1},  // a digit compares as a character with a non-digit
      {"a0", "a", 1},
      {"", "a", -1},
      {"a", "a", 0},
      {"ABC.jpg", "abc.jpg", 0},
      {"Zebra", "apple", 1},
      // Digit runs longer than any integer compare as text, without overflow.
      {"p123456789012345678901234567890.jpg", "p123456789012345678901234567891.jpg", -1},
      {"p99999999999999999999999.jpg", "p100000000000000000000000.jpg", -1},
      {"p000000000000000000000001.jpg", "p2.jpg", -1},
      // Full lower-case mapping: U+0130 becomes "i" + U+0307, which sorts after plain "i"; the
      // comparison goes character by character, so it also sorts after "i" followed by U+0307.
      {"\xC4\xB0x", "ix", 1},
      {"\xC4\xB0x", "i\xCC\x87x", 1},
      {"\xC4\xB0x", "j", -1},
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", 0},  // "Été" vs "étÉ"
      {"a\xC3\xA9", "az", 1},  // é (U+00E9) after z by code point
  };
  for (const Case& c : cases) {
    int order = compare_natural(c.a, c.b);
    EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " vs " << c.b;
    int reverse = compare_natural(c.b, c.a);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.order) << c.b << " vs " << c.a;
  }
}

TEST(NaturalOrderTest, DigitRunsAreMaximalAsciiRuns) {
  EXPECT_EQ(read_digit_run("IMG_0012a", 4), "0012");
  EXPECT_EQ(read_digit_run("IMG_0012", 0), "");
  EXPECT_EQ(read_digit_run("12\xD9\xA3", 0), "12");  // Arabic-Indic digits are not ASCII digits
}

TEST(NaturalOrderTest, CaseOnlyNamesKeepTheirListingOrderInAStableSort) {
  std::vector<std::string> names = {"/p/b.JPG", "/p/B.jpg", "/p/a10.jpg", "/p/b.jpg", "/p/A2.jpg"};
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return compare_natural(a, b) < 0; });
  EXPECT_EQ(names, (std::vector<std::string>{"/p/A2.jpg", "/p/a10.jpg", "/p/b.JPG", "/p/B.jpg", "/p/b.jpg"}));
}

}  // namespace
}  // namespace phorvex
