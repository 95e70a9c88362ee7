/*
 * Checks how tag keys are parsed and how a JSON metadata record is searched for keywords, texts
 * and numbers. A search pairs Needles with a record, and find_tag_values answers with TagHits that
 * carry the parsed key, the value and the index of the needle that matched. The search tests
 * reduce hits to their keys and compare them in order, which works because ordered_json keeps the
 * order in which the record was written. The last test covers the editing side, where a matching
 * entry is cut out of a packed list.
 */
#include "app/src/editing/tag_value_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace phorvex {
namespace {

using Json = nlohmann::ordered_json;

TEST(TagValueSearchTest, KeysOfEveryGroupingParse) {
  struct Case {
    std::string key, family0, family1, document, name;
  };
  // A lone group fills what it can: XMP-dc implies family 0 XMP, IPTC stands for both families,
  // and Canon leaves family 0 empty. Main or a Doc part goes to the document, whether it stands
  // first or after the groups.
  const Case cases[] = {
      {"XMP-dc:Subject", "XMP", "XMP-dc", "", "Subject"},
      {"XMP:XMP-dc:Subject", "XMP", "XMP-dc", "", "Subject"},
      {"XMP:XMP-dc:Main:Subject", "XMP", "XMP-dc", "Main", "Subject"},
      {"IPTC:Main:Keywords", "IPTC", "IPTC", "Main", "Keywords"},
      {"IPTC:Keywords", "IPTC", "IPTC", "", "Keywords"},
      {"EXIF:IFD0:Doc1-2:XPKeywords", "EXIF", "IFD0", "Doc1-2", "XPKeywords"},
      {"Doc1:XMP-lr:HierarchicalSubject", "XMP", "XMP-lr", "Doc1", "HierarchicalSubject"},
      {"Canon:OwnerName", "", "Canon", "", "OwnerName"},
  };
  for (const Case& c : cases) {
    const TagName tag = parse_tag_key(c.key);
    EXPECT_EQ(tag.key, c.key);
    EXPECT_EQ(tag.family0, c.family0) << c.key;
    EXPECT_EQ(tag.family1, c.family1) << c.key;
    EXPECT_EQ(tag.document, c.document) << c.key;
    EXPECT_EQ(tag.name, c.name) << c.key;
  }
  // The short form drops family 0 and Main, but a sub-document stays in front, so equal tags of
  // different documents remain distinct.
  EXPECT_EQ(parse_tag_key("XMP:XMP-dc:Doc2:Subject").group_and_name(), "Doc2:XMP-dc:Subject");
  EXPECT_EQ(parse_tag_key("XMP:XMP-dc:Main:Subject").group_and_name(), "XMP-dc:Subject");
}

// A record of a file other programs tagged, searched for one keyword at a time.
TEST(TagValueSearchTest, KeywordsAreFoundInEveryProgramsCopy) {
  const Json record = Json::parse(R"({
    "SourceFile": "a.jpg",
    "System:FileName": "Paris.jpg",
    "IFD0:XPKeywords": "x;Paris ;y\u0000",
    "IPTC:Keywords": ["jambalaya", "PARIS"],
    "XMP-dc:Subject": ["a", "b"],
    "XMP-digiKam:TagsList": "Places/Paris",
    "XMP-lr:HierarchicalSubject": ["Places|Paris", "Food|Jambalaya"],
    "XMP-mediapro:CatalogSets": "Places|Paris",
    "XMP-acdsee:Categories": "<Categories><Category Assigned=\"1\">Places<Category Assigned=\"1\">Paris</Category></Category></Categories>",
    "XMP-microsoft:LastKeywordXMP": "paris",
    "XMP-other:Tags": {"Name": "Paris"},
    "XMP-dc:Description": "Paris in the rain",
    "Composite:Keywords": "Paris"
  })");
  struct Case {
    Needle needle;
    std::vector<std::string> keys;
  };
  // List needles ignore case and match one part of a packed value: "x;Paris ;y" is split, trimmed
  // and freed of its closing NUL, and "Places|Paris" matches by its last level. Whole-text needles
  // respect case, so "PARIS" is no hit for "Paris". Composite:Keywords is not reported although
  // its value is equal, and a blank keyword finds nothing.
  const Case cases[] = {
      {Needle::list_element("Paris"),
       {"IFD0:XPKeywords", "IPTC:Keywords", "XMP-digiKam:TagsList", "XMP-lr:HierarchicalSubject",
        "XMP-mediapro:CatalogSets", "XMP-acdsee:Categories", "XMP-microsoft:LastKeywordXMP",
        "XMP-other:Tags"}},
      {Needle::list_element("jambalaya"), {"IPTC:Keywords", "XMP-lr:HierarchicalSubject"}},
      {Needle::list_element("x"), {"IFD0:XPKeywords"}},
      {Needle::list_element(" "), {}},
      {Needle::whole_text("Paris"), {"XMP-other:Tags"}},
      {Needle::whole_text("paris in the rain"), {}},
      {Needle::whole_text("Paris in the rain"), {"XMP-dc:Description"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> keys;
    for (const TagHit& hit : find_tag_values(record, std::span(&c.needle, 1))) keys.push_back(hit.tag.key);
    EXPECT_EQ(keys, c.keys) << c.needle.text;
  }
}

TEST(TagValueSearchTest, NumbersCompareToTheirPlaces) {
  const Json record = Json::parse(R"({
    "ExifIFD:FocalLength": "34.0 mm",
    "ExifIFD:ExposureTime": "1/250",
    "XMP-exif:ExposureTime": 0.004,
    "GPS:GPSLatitude": 33.868820,
    "XMP-exif:GPSLatitude": "-33.86882",
    "Canon:MinFocalLength": "18 mm",
    "IFD0:Software": "v34"
  })");
  struct Case {
    Needle needle;
    std::vector<std::string> keys;
  };
  // At zero places the latitude 33.86882 also rounds to 34, so the name limit is what keeps it out
  // of the hits.
  Needle limited = Needle::number_to(34, 0);
  limited.names = {"FocalLength"};
  // A text counts by its leading number or fraction: "34.0 mm" is 34 and "1/250" is 0.004, while
  // "v34" is no number. The unsigned latitude matches the negative needle too. At five places
  // -33.868821 rounds to -33.86882 and matches; at six the last digit differs.
  const Case cases[] = {
      {Needle::number_to(34, 1), {"ExifIFD:FocalLength"}},
      {Needle::number_to(0.004, 4), {"ExifIFD:ExposureTime", "XMP-exif:ExposureTime"}},
      {Needle::number_to(-33.868821, 5), {"GPS:GPSLatitude", "XMP-exif:GPSLatitude"}},
      {Needle::number_to(-33.868821, 6), {}},
      {Needle::number_to(18.4, 0), {"Canon:MinFocalLength"}},
      {limited, {"ExifIFD:FocalLength"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> keys;
    for (const TagHit& hit : find_tag_values(record, std::span(&c.needle, 1))) keys.push_back(hit.tag.key);
    EXPECT_EQ(keys, c.keys) << c.needle.number;
  }
}

TEST(TagValueSearchTest, HitsNameTheirNeedle) {
  const Json record = Json::parse(R"({"XMP:XMP-dc:Main:Subject": ["a", "b"], "IPTC:Main:Keywords": "b"})");
  // The needles run against the order of the list ["a", "b"], so the indexes below show that hits
  // within one tag follow the needles, not the values.
  const std::vector<Needle> needles = {Needle::list_element("b"), Needle::list_element("a")};
  const std::vector<TagHit> hits = find_tag_values(record, needles);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].tag.group_and_name(), "XMP-dc:Subject");
  EXPECT_EQ(hits[0].needle, 0u);
  EXPECT_EQ(hits[1].needle, 1u);
  EXPECT_EQ(hits[2].tag.group_and_name(), "IPTC:Keywords");
  EXPECT_EQ(hits[2].value, Json("b"));
  EXPECT_TRUE(find_tag_values(Json::array(), needles).empty());
}

TEST(TagValueSearchTest, ListsLoseTheEntriesHoldingAKeyword) {
  struct Case {
    std::string text, keyword, rest;
  };
  // An entry goes as a whole when any level of it matches: removing "places" from
  // "Places/Paris;Food" leaves "Food". In the XML form the outermost Category goes with everything
  // nested in it, while its siblings and the Categories wrapper stay.
  const Case cases[] = {
      {"a;b;c", "B", "a;c"},
      {"a;b", "a", "b"},
      {"Places|Paris", "Paris", ""},
      {"Places/Paris;Food", "places", "Food"},
      {"<Categories><Category Assigned=\"1\">Places<Category Assigned=\"1\">Paris</Category></Category>"
       "<Category Assigned=\"0\">Food</Category></Categories>",
       "Paris", "<Categories><Category Assigned=\"0\">Food</Category></Categories>"},
      {"<Category>Places<Category>Paris</Category></Category><Category>Food</Category>", "Food",
       "<Category>Places<Category>Paris</Category></Category>"},
      {"<Categories><Category Assigned=\"1\">Places<Category Assigned=\"1\">Paris</Category></Category>"
       "</Categories>",
       "Places", "<Categories></Categories>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(without_list_element(c.text, Needle::list_element(c.keyword)), c.rest) << c.text;
  }
  // Plain text yields itself first and then its trimmed parts, as a semicolon may belong to a
  // single keyword. An "<x>" further in does not make it XML.
  EXPECT_EQ(list_components("A & B; <x>"), (std::vector<std::string>{"A & B; <x>", "A & B", "<x>"}));
  EXPECT_EQ(list_components("<a>R&amp;D</a>"), (std::vector<std::string>{"R&D"}));
}

}  // namespace
}  // namespace phorvex
