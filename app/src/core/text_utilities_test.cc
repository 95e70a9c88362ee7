// Table tests of the small text helpers: lossy UTF-8, number texts, trimming, lower-casing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/src/core/number_text.h"
#include "app/src/core/unicode_text.h"
#include "app/src/core/utf8.h"

namespace phorvex {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(LossyUtf8Test, OneReplacementPerMaximalInvalidSubpart) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF" "b", "a" + kFffd + "b"},
      {"\xE2\x82", kFffd},                      // truncated 3-byte sequence: one subpart
      {"\xE2\x82" "A", kFffd + "A"},
      {"\xF0\x80\x80", kFffd + kFffd + kFffd},  // overlong lead: every byte on its own
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},  // surrogate
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // above U+10FFFF
      {"\xC0\xAF", kFffd + kFffd},
      {"\xF0\x9F\x98", kFffd},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lossy_utf8(c.in), c.out) << c.in;
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
  }
}

// Each character's code point and length, including the edges of every lead byte's range and
// sequences cut short by the end of the text.
TEST(Utf8DecodeTest, CodePointsAndLengths) {
  struct Case {
    const char* in;
    char32_t code_point;
    size_t length;
    bool valid;
  };
  const Case cases[] = {
      {"A", U'A', 1, true},
      {"\xC2\x80", 0x80, 2, true},
      {"\xDF\xBF", 0x7FF, 2, true},
      {"\xE0\xA0\x80", 0x800, 3, true},
      {"\xED\x9F\xBF", 0xD7FF, 3, true},
      {"\xEF\xBF\xBF", 0xFFFF, 3, true},
      {"\xF0\x90\x80\x80", 0x10000, 4, true},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
      {"\xC0\xAF", 0xFFFD, 1, false},          // overlong lead byte
      {"\xE0\x9F\x80", 0xFFFD, 1, false},     // overlong three-byte form
      {"\xED\xA0\x80", 0xFFFD, 1, false},     // surrogate
      {"\xF4\x90\x80\x80", 0xFFFD, 1, false}, // past U+10FFFF
      {"\xE2\x82", 0xFFFD, 2, false},          // cut short
      {"\xF0\x9F\x98", 0xFFFD, 3, false},     // cut short
      {"\x80", 0xFFFD, 1, false},               // lone continuation byte
  };
  for (const Case& c : cases) {
    Utf8Char got = decode_utf8_at(c.in, 0);
    EXPECT_EQ(got.code_point, c.code_point) << c.in;
    EXPECT_EQ(got.length, c.length) << c.in;
    EXPECT_EQ(got.valid, c.valid) << c.in;
  }
}

TEST(NumberTextTest, JsonAndPlainForms) {
  struct Case {
    double value;
    const char* json;
    const char* plain;
  };
  const Case cases[] = {
      {8.0, "8.0", "8"},
      {0.1, "0.1", "0.1"},
      {-33.8688, "-33.8688", "-33.8688"},
      {1e-7, "1e-07", "0.0000001"},
      {1.0 / 3.0, "0.3333333333333333", "0.3333333333333333"},
      {1e21, "1e+21", "1000000000000000000000"},
      {0.0, "0.0", "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_number_text(c.value), c.json);
    EXPECT_EQ(plain_number_text(c.value), c.plain);
    EXPECT_EQ(parse_double(plain_number_text(c.value)), c.value);
  }
  EXPECT_EQ(json_number_text(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(json_number_text(std::nan("")), "null");
}

TEST(NumberTextTest, ParsingIsStrict) {
  EXPECT_EQ(parse_double("2.5"), 2.5);
  EXPECT_EQ(parse_double("+2"), 2.0);
  EXPECT_EQ(parse_double("-0.5"), -0.5);
  for (const char* bad : {"", "2.5x", " 2", "+", "+-1", "1,5", "0x10"}) {
    EXPECT_FALSE(parse_double(bad).has_value()) << bad;
  }
  auto huge = parse_double("1e400");
  ASSERT_TRUE(huge.has_value());
  EXPECT_TRUE(std::isinf(*huge));
  // Out of range, the value decides, not the sign of the exponent.
  const std::string zeros_500 = "1" + std::string(500, '0') + "e-10";  // 1e490
  const std::string zeros_400 = "0." + std::string(400, '0') + "1";    // 1e-401
  struct Case {
    std::string text;
    double value;
  } cases[] = {
      {zeros_500, HUGE_VAL},
      {"-" + zeros_500, -HUGE_VAL},
      {zeros_400, 0.0},
      {"-" + zeros_400, -0.0},
      {"1e-400", 0.0},
      {"1" + std::string(400, '0') + "e-400", 1.0},
      {"2.5e-324", 4.9406564584124654e-324},
  };
  for (const Case& c : cases) {
    auto value = parse_double(c.text);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(*value, c.value) << c.text;
    EXPECT_EQ(std::signbit(*value), std::signbit(c.value)) << c.text;
  }
  EXPECT_EQ(parse_int64("42"), 42);
  EXPECT_EQ(parse_int64("-9223372036854775808"), std::numeric_limits<long long>::min());
  EXPECT_FALSE(parse_int64("9223372036854775808").has_value());
  EXPECT_FALSE(parse_int64("4.0").has_value());
}

TEST(UnicodeTextTest, TrimsUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"  Beach ", "Beach"},
      {"\t\n x \r", "x"},
      {"\xC2\xA0" "Nbsp\xE3\x80\x80", "Nbsp"},       // U+00A0, U+3000
      {"\xE2\x80\x8B" "zw\xE2\x80\x8B", "\xE2\x80\x8B" "zw\xE2\x80\x8B"},  // U+200B is not White_Space
      {"   ", ""},
      {"", ""},
      {"a b", "a b"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out);
}

TEST(UnicodeTextTest, LowerCasesIndependentlyOfTheLocale) {
  EXPECT_EQ(unicode_lower("BEACH"), "beach");
  EXPECT_EQ(unicode_lower("\xC3\x89" "clair"), "\xC3\xA9" "clair");  // É -> é
  EXPECT_EQ(unicode_lower("I"), "i");                                 // never a dotless i
  EXPECT_EQ(unicode_lower("\xC4\xB0"), "i\xCC\x87");                   // İ -> i + U+0307
}

}  // namespace
}  // namespace phorvex
