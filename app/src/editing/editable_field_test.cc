/*
 * Checks the field table and the validation of typed text, mostly through tables of cases run
 * against parse_field_value. A case states either the value expected or the exact refusal, because
 * the messages are shown to the user and count as behaviour. Separate tests cover numbers too
 * large or too small for a double, where the outcome depends on which check comes first. The loops
 * report a failed case by key and text and carry on, so one run shows all the broken cases.
 */
#include "app/src/editing/editable_field.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/platform/user_messages.h"
#include "app/src/core/error.h"

namespace phorvex {
namespace {

using Value = ParsedFieldValue;

// The message decides how a case is checked; with a non-empty one, expected is mere filler. The
// texts are pointers the case does not own, so a string built at run time must outlive it.
struct Case {
  const char* key;
  const char* raw;
  Value expected;        // used when message is empty
  const char* message;   // the exact refusal, or "" for success
};

std::string describe(const Case& c) { return std::string(c.key) + " <" + c.raw + ">"; }

// Pins one row in full, then the size and both ends of the table, which catches a row added,
// dropped or moved at either end.
TEST(EditableFieldTest, TableTiesKeysToColumnsAndTags) {
  const EditableField& date = editable_field("dateTaken");
  EXPECT_STREQ(date.column, "date_taken");
  EXPECT_STREQ(date.tag, "DateTimeOriginal");
  ASSERT_EQ(editable_fields().size(), 14u);
  EXPECT_STREQ(editable_fields().front().tag, "LensModel");
  EXPECT_STREQ(editable_fields().back().tag, "Label");
  // Near misses: wrong case, a leading space and an empty key. Keys are compared exactly, unlike
  // values, which are trimmed first.
  for (const char* key : {"ISO", "gpslat", " iso", ""}) {
    try {
      editable_field(key);
      ADD_FAILURE() << key;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Unknown editable field: ") + key);
    }
  }
  // The value is a valid ISO, so only the key's case can cause this refusal.
  EXPECT_THROW(parse_field_value("ISO", "100"), Error);
}

TEST(EditableFieldTest, ValidationTable) {
  // Expected both where an empty text clears a field and, unused, in the cases that are refused.
  const Value null = std::monostate{};
  const std::vector<Case> cases = {
      // Text fields: empty clears, anything else is kept as trimmed.
      {"lens", "  ", null, ""},
      {"title", " Sunset  ", std::string("Sunset"), ""},
      {"caption", "\u00a0", null, ""},
      // Line ends in titles and captions become "\n"; other text keeps them.
      {"caption", "one\r\ntwo\rthree\n\rfour", std::string("one\ntwo\nthree\n\nfour"), ""},
      {"title", "a\r\r\nb", std::string("a\n\nb"), ""},
      {"copyright", "a\rb", std::string("a\rb"), ""},
      {"artist", "A B", std::string("A B"), ""},
      {"copyright", "", null, ""},
      // ISO.
      {"iso", "+200", int64_t{200}, ""},
      {"iso", "200.0", null, "ISO must be a whole number, got \"200.0\""},
      {"iso", "0", null, "ISO must be positive"},
      {"iso", "-5", null, "ISO must be positive"},
      {"iso", "12345678901234567890", null,
       "ISO must be a whole number, got \"12345678901234567890\""},
      {"iso", "", null, "ISO must be a whole number, got \"\""},
      {"iso", "+-5", null, "ISO must be a whole number, got \"+-5\""},
      {"iso", "+", null, "ISO must be a whole number, got \"+\""},
      // Rating.
      {"rating", "5", int64_t{5}, ""},
      {"rating", " ", null, ""},
      {"rating", "6", null, "Rating must be between 0 and 5"},
      {"rating", "-1", null, "Rating must be between 0 and 5"},
      {"rating", "3.5", null, "Rating must be a whole number, got \"3.5\""},
      // Aperture.
      {"aperture", "f/2.8", 2.8, ""},
      {"aperture", "F/2.8", 2.8, ""},
      {"aperture", "2.8", 2.8, ""},
      {"aperture", "f/f/4", 4.0, ""},
      {"aperture", "f2.8", null, "Aperture must be a number, got \"f2.8\""},
      {"aperture", "F/f/4", null, "Aperture must be a number, got \"f/4\""},
      {"aperture", "", null, "Aperture must be a number, got \"\""},
      {"aperture", "0", null, "Aperture must be positive"},
      {"aperture", "2,8", null, "Aperture must be a number, got \"2,8\""},
      {"aperture", "0x10", null, "Aperture must be a number, got \"0x10\""},
      // Focal length.
      {"focalLength", " 50 mm ", 50.0, ""},
      {"focalLength", "50mm", 50.0, ""},
      {"focalLength", "50MM", null, "Focal length must be a number, got \"50MM\""},
      {"focalLength", "0mm", null, "Focal length must be positive"},
      {"focalLength", "", null, "Focal length must be a number, got \"\""},
      {"focalLength", "1e3", 1000.0, ""},
      // Shutter speed.
      {"shutterSpeed", "1/250", 0.004, ""},
      {"shutterSpeed", "1/250s", 0.004, ""},
      {"shutterSpeed", "1/250 s", 0.004, ""},
      {"shutterSpeed", "0.5 s", 0.5, ""},
      {"shutterSpeed", "2S", 2.0, ""},
      {"shutterSpeed", "1/0", null, "Shutter speed denominator can't be zero"},
      {"shutterSpeed", "1/-0", null, "Shutter speed denominator can't be zero"},
      {"shutterSpeed", "-1/250", null, "Shutter speed must be positive"},
      {"shutterSpeed", "1/250/2", null, "Invalid shutter speed \"1/250/2\""},
      {"shutterSpeed", "s", null, "Invalid shutter speed \"s\""},
      {"shutterSpeed", "", null, "Invalid shutter speed \"\""},
      // Coordinates.
      {"gpsLat", "90", 90.0, ""},
      {"gpsLat", "-90", -90.0, ""},
      {"gpsLat", "", null, ""},
      {"gpsLat", "90.0001", null, "Latitude must be between -90 and 90"},
      {"gpsLat", "abc", null, "Latitude must be a number, got \"abc\""},
      {"gpsLon", "-180", -180.0, ""},
      {"gpsLon", "180.5", null, "Longitude must be between -180 and 180"},
      {"gpsLon", "1 0", null, "Longitude must be a number, got \"1 0\""},
      // Date.
      {"dateTaken", "2024:01:31 12:00:00", std::string("2024:01:31 12:00:00"), ""},
      {"dateTaken", "", null, ""},
      {"dateTaken", "2024-01-31 12:00:00", null,
       "Date must look like \"YYYY:MM:DD HH:MM:SS\", got \"2024-01-31 12:00:00\""},
      {"dateTaken", "2023:02:29 10:00:00", null,
       "Date must look like \"YYYY:MM:DD HH:MM:SS\", got \"2023:02:29 10:00:00\""},
      {"dateTaken", "2024:02:29 10:00:00", std::string("2024:02:29 10:00:00"), ""},
      {"dateTaken", "2023:07:01 09:05:00Z", null,
       "Date must look like \"YYYY:MM:DD HH:MM:SS\", got \"2023:07:01 09:05:00Z\""},
      // Colour label.
      {"colorLabel", " PURPLE ", std::string("Purple"), ""},
      {"colorLabel", "red", std::string("Red"), ""},
      {"colorLabel", "", null, ""},
      {"colorLabel", "Orange", null,
       "Color label must be one of Red, Yellow, Green, Blue, Purple, got \"Orange\""},
  };
  for (const Case& c : cases) {
    if (std::string(c.message).empty()) {
      try {
        // Variants are equal only when they hold the same alternative, so this checks the stored
        // kind too: int64_t{200} would not match 200.0. Doubles are compared exactly, which holds
        // for 1/250 because the division and the literal 0.004 round to the same double.
        EXPECT_EQ(parse_field_value(c.key, c.raw), c.expected) << describe(c);
      } catch (const Error& e) {
        // An unexpected refusal is recorded here rather than left to escape, which would end the
        // test before the remaining cases.
        ADD_FAILURE() << describe(c) << ": " << e.what();
      }
    } else {
      try {
        parse_field_value(c.key, c.raw);
        // ADD_FAILURE does not leave the function, unlike FAIL, so the loop goes on to the next
        // case.
        ADD_FAILURE() << describe(c) << " was accepted";
      } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), c.message) << describe(c);
      }
    }
  }
}

// Infinite and not-a-number texts are never stored: each numeric field refuses them with its own
// "not a number" message.
TEST(EditableFieldTest, NonFiniteNumbersAreRefusedWithTheFieldsMessage) {
  struct Field {
    const char* key;
    const char* prefix;  // message up to the quoted text
  };
  // Shutter speed words its refusal differently, so each field brings its own beginning; the
  // quoted text is added when comparing.
  const Field fields[] = {
      {"aperture", "Aperture must be a number, got "},
      {"focalLength", "Focal length must be a number, got "},
      {"gpsLat", "Latitude must be a number, got "},
      {"gpsLon", "Longitude must be a number, got "},
      {"shutterSpeed", "Invalid shutter speed "},
  };
  for (const Field& f : fields) {
    // The exponent is negative, yet the value is far above the largest double, about 1.8e308. At
    // 505 characters it also exercises the shortening of quoted text.
    const std::string huge = "1" + std::string(500, '0') + "e-10";  // 1e490
    // The C library's strtod accepts these spellings of infinity and not-a-number, so a parser
    // built on such a conversion has to refuse them by a check of its own.
    for (std::string raw : {std::string("inf"), std::string("-inf"), std::string("INFINITY"),
                            std::string("1e400"), std::string("nan"), std::string("NaN"),
                            std::string("nan(123)"), huge}) {
      try {
        parse_field_value(f.key, raw);
        ADD_FAILURE() << f.key << " accepted " << raw;
      } catch (const Error& e) {
        // A long value is repeated by its beginning only.
        EXPECT_EQ(std::string(e.what()), std::string(f.prefix) + "\"" + echoed(raw) + "\"") << f.key;
      }
    }
  }
  // Each part of a fraction is checked before dividing: were "inf" let through, "1/inf" would give
  // zero and the wrong message. In "1e300/1e-300" both parts are finite and only the quotient
  // overflows.
  for (const char* raw : {"1/inf", "inf/1", "1e300/1e-300", "nan/1"}) {
    try {
      parse_field_value("shutterSpeed", raw);
      ADD_FAILURE() << raw;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Invalid shutter speed \"") + raw + "\"");
    }
  }
  // These two take digits only, so "inf" fails on its first letter and no test for finite values
  // is involved.
  for (const char* key : {"iso", "rating"}) EXPECT_THROW(parse_field_value(key, "inf"), Error);
}

// Numbers too small for a double are zero: a zero test or a range test then decides.
TEST(EditableFieldTest, NumbersThatUnderflowAreZero) {
  // This is 1e-401, below the smallest positive double of about 4.9e-324, so it reads as zero. The
  // cases keep pointers into this string, which must therefore stay alive and unchanged until the
  // loop ends.
  const std::string tiny = "0." + std::string(400, '0') + "1";
  const Value null = std::monostate{};
  // Where zero is out of range the message speaks of positive values, not of a bad number.
  // Coordinates accept zero; as 0.0 and -0.0 compare equal, the sign of the longitude is not
  // pinned.
  const Case cases[] = {
      {"aperture", tiny.c_str(), null, "Aperture must be positive"},
      {"focalLength", "1e-400 mm", null, "Focal length must be positive"},
      {"gpsLat", tiny.c_str(), 0.0, ""},
      {"gpsLon", "-1e-400", -0.0, ""},
      {"shutterSpeed", "1e-400", null, "Shutter speed must be positive"},
  };
  for (const Case& c : cases) {
    try {
      Value value = parse_field_value(c.key, c.raw);
      // Both outcomes share this loop: a case with a message fails here if it is accepted, and a
      // case without one fails in the handler, where the error text is compared with "".
      EXPECT_STREQ(c.message, "") << describe(c) << " was accepted";
      EXPECT_EQ(value, c.expected) << describe(c);
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << describe(c);
    }
  }
  // The denominator turns into zero on reading, so the refusal is the one for "1/0".
  std::string shutter = "1/" + tiny;
  EXPECT_THROW(
      {
        try {
          parse_field_value("shutterSpeed", shutter);
        } catch (const Error& e) {
          EXPECT_STREQ(e.what(), "Shutter speed denominator can't be zero");
          // Thrown again so that EXPECT_THROW still sees the exception after its text has been
          // checked.
          throw;
        }
      },
      Error);
}

TEST(EditableFieldTest, NumberHelpersQuoteTheTextTheyWereGiven) {
  EXPECT_DOUBLE_EQ(parse_positive_number("35 mm", "mm", "Focal length"), 35.0);
  EXPECT_DOUBLE_EQ(parse_number_in_range("-33.86882", "Latitude", -90, 90), -33.86882);
  try {
    // The unit is cut off before the number is read, but the message must quote the whole text
    // given, "mm" included.
    parse_positive_number("x mm", "mm", "Focal length");
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Focal length must be a number, got \"x mm\"");
  }
}

}  // namespace
}  // namespace phorvex
