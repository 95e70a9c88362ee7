/*
 * Checks how groups are flattened, how the value helpers choose and convert, and how the JSON
 * reader beneath them treats numbers, duplicates and nesting. Each test parses a small JSON text,
 * and the tag tests flatten it before asking a helper. Records are kept in named variables
 * wherever a map or pointer is used later, because the map only points into them. The table-driven
 * tests print the failing row's own input.
 */
#include "app/src/exiftool/tag_map.h"

#include <gtest/gtest.h>

namespace phorvex {
namespace {

using Size = std::optional<std::pair<int64_t, int64_t>>;


// "Title" sits in three groups and "GPSLongitude" in two, so each expectation shows which group
// won. "Lens" exists only in the maker notes and must survive the later merges.
TEST(TagMapTest, GroupPrecedence) {
  ExifValue record = parse_exif_json(R"({"SourceFile":"a.jpg",
      "File":{"ImageWidth":6048,"FileType":"NEF"},
      "Composite":{"ImageSize":"6000 4000","GPSLongitude":-1.5},
      "EXIF":{"GPSLongitude":1.5},
      "MakerNotes":{"Lens":"maker","Title":"maker"},
      "IPTC":{"Title":"iptc"},
      "XMP":{"Title":"xmp"}})");
  TagMap map = flatten_groups(record);
  EXPECT_EQ(get_str(map, {"ImageSize"}), "6000 4000");
  EXPECT_EQ(tag(map, "ImageWidth")->integer_value(), 6048);
  EXPECT_EQ(tag(map, "GPSLongitude")->number_value(), -1.5);  // composite beats EXIF
  EXPECT_EQ(get_str(map, {"Title"}), "xmp");                     // XMP beats IPTC beats maker notes
  EXPECT_EQ(get_str(map, {"Lens"}), "maker");
  EXPECT_EQ(tag(map, "SourceFile"), nullptr);

  // A group outside the fixed ranks loses to EXIF: File says 6048, EXIF says 6000, and 6000
  // stands.
  ExifValue with_exif = parse_exif_json(R"({"File":{"ImageWidth":6048},"EXIF":{"ImageWidth":6000}})");
  EXPECT_EQ(tag(flatten_groups(with_exif), "ImageWidth")->integer_value(), 6000);
  EXPECT_TRUE(flatten_groups(parse_exif_json("[1]")).empty());
}

// "Title" is a number in front of a usable "ObjectName", so get_str must answer "1984" and
// get_text must answer none rather than fall through to "Beach".
TEST(TagMapTest, GetStrFirstPresentKeyDecidesAndKeepsNumbersAsWritten) {
  ExifValue record = parse_exif_json(
      R"({"XMP":{"Title":1984,"ObjectName":"Beach","Artist":"","Float":1.50,"Flag":true,"List":["a"],"Nil":null}})");
  TagMap map = flatten_groups(record);
  EXPECT_EQ(get_str(map, {"Title", "ObjectName"}), "1984");
  EXPECT_EQ(get_text(map, {"Title", "ObjectName"}), std::nullopt);
  EXPECT_EQ(get_str(map, {"Missing", "ObjectName"}), "Beach");
  EXPECT_EQ(get_str(map, {"Artist"}), "");
  // The trailing zero shows that the source text is returned, not a number printed again.
  EXPECT_EQ(get_str(map, {"Float"}), "1.50");
  EXPECT_EQ(get_str(map, {"Flag"}), "true");
  EXPECT_EQ(get_str(map, {"List", "ObjectName"}), std::nullopt);
  EXPECT_EQ(get_str(map, {"Nil", "ObjectName"}), std::nullopt);
  EXPECT_EQ(get_str(map, {"Missing"}), std::nullopt);
}

TEST(TagMapTest, LastTwo) {
  struct Case {
    const char* json;
    Size want;
  };
  const Case cases[] = {
      {R"("6000 4000")", std::make_pair(6000, 4000)},
      {R"("0 0 6016 4016")", std::make_pair(6016, 4016)},
      {R"("3:2 6000 4000")", std::make_pair(6000, 4000)},
      {R"("6000.5 4000.5")", std::make_pair(6001, 4001)},
      {"\"6000\\u00a0\\u2003 4000\"", std::make_pair(6000, 4000)},
      {R"("6000x4000")", std::nullopt},
      {R"("6000")", std::nullopt},
      {R"("6000 0")", std::nullopt},
      {R"("inf 4000")", std::nullopt},
      {R"("1e300 4000")", std::nullopt},
      {R"("nan 4000")", std::nullopt},
      {"6000", std::nullopt},
  };
  for (const Case& c : cases) {
    ExifValue record = parse_exif_json(std::string(R"({"EXIF":{"ImageSize":)") + c.json + "}}");
    EXPECT_EQ(last_two(flatten_groups(record), "ImageSize"), c.want) << c.json;
  }
}

// The keys must hold JSON integers: 4000.0 and "4000" are both refused although they name a whole
// number.
TEST(TagMapTest, PairNeedsTwoPositiveIntegerValues) {
  struct Case {
    const char* members;
    Size want;
  };
  // 18446744073709551615 is 2^64 - 1 and too large for int64_t, while 9223372036854775807 is its
  // largest value and must pass.
  const Case cases[] = {
      {R"("W":6000,"H":4000)", std::make_pair(6000, 4000)},
      {R"("W":6000,"H":4000.0)", std::nullopt},
      {R"("W":6000,"H":"4000")", std::nullopt},
      {R"("W":0,"H":4000)", std::nullopt},
      {R"("W":6000)", std::nullopt},
      {R"("W":18446744073709551615,"H":1)", std::nullopt},
      {R"("W":9223372036854775807,"H":9223372036854775807)",
       std::make_pair(INT64_MAX, INT64_MAX)},
  };
  for (const Case& c : cases) {
    ExifValue record = parse_exif_json(std::string(R"({"EXIF":{)") + c.members + "}}");
    EXPECT_EQ(pair(flatten_groups(record), "W", "H"), c.want) << c.members;
  }
}

TEST(ExifJsonTest, KeepsOriginalNumberTextAndWritesCanonicalJson) {
  ExifValue v = parse_exif_json(
      R"({"b":[1,-0,1.50,1E2,18446744073709551615,-9223372036854775809,1e400],"a":"\u00e9\n","b":{"z":null,"y":false}})");
  // The key "b" appears twice and the later object replaces the array. Keys come out sorted, and
  // the escaped é becomes its two UTF-8 bytes while the newline stays escaped.
  EXPECT_EQ(canonical_json(v), "{\"a\":\"\xc3\xa9\\n\",\"b\":{\"y\":false,\"z\":null}}");
  ExifValue n = parse_exif_json(R"([1,-0,1.50,1E2,18446744073709551615,-9223372036854775809,1e400,2.0])");
  std::vector<std::string> texts;
  for (const ExifValue& item : n.items()) texts.push_back(*item.original_text());
  EXPECT_EQ(texts, (std::vector<std::string>{"1", "-0", "1.50", "1E2", "18446744073709551615",
                                             "-9223372036854775809", "1e400", "2.0"}));
  // A number beyond a double's range stays the text it was written as.
  EXPECT_EQ(canonical_json(n), "[1,0,1.5,100.0,18446744073709551616.0,-9223372036854775808.0,\"1e400\",2.0]");
  // Item 6 is 1e400, which no finite double can hold.
  EXPECT_FALSE(n.items()[6].finite_number());
  EXPECT_EQ(n.items()[0].integer_value(), 1);
  // Item 3 is 1E2: a whole number by value, but its exponent form does not count as an integer.
  EXPECT_FALSE(n.items()[3].integer_value());
}

// Covers empty input, a trailing comma, text after the value, and nesting. 200 levels must parse
// and 300 must not, so the depth limit lies between them.
TEST(ExifJsonTest, RejectsBrokenAndTooDeepInput) {
  EXPECT_THROW(parse_exif_json(""), Error);
  EXPECT_THROW(parse_exif_json("[1,]"), Error);
  EXPECT_THROW(parse_exif_json("[1] x"), Error);
  EXPECT_THROW(parse_exif_json(std::string(300, '[') + std::string(300, ']')), Error);
  EXPECT_NO_THROW(parse_exif_json(std::string(200, '[') + std::string(200, ']')));
}

}  // namespace
}  // namespace phorvex
