/*
 * Checks keyword_write and rebase_keyword_edit on lists built in memory, so no file is read and
 * ExifTool is not run. A table pairs an edit and the lists a file holds with the exact arguments
 * and resulting list expected from keyword_write. Separate tests cover IPTC keywords written as a
 * whole list, an edit reapplied to a file that changed meanwhile, and very long lists. The
 * argument vectors are compared element by element, so the order in which keyword_write emits
 * tags, removals and additions is part of what these tests fix.
 */
#include "app/src/keywords/keyword_changes.h"

#include <gtest/gtest.h>

namespace phorvex {
namespace {

using List = std::vector<std::string>;

// One row of the table. `photo` chooses the mode: without it `target` is the photo's own file,
// with it `target` is a sidecar, even when the KeywordLists given is empty. In the lists,
// std::nullopt means the tag is absent and List{} means it is present without entries; members a
// row leaves out are absent.
struct Case {
  const char* name;
  KeywordEdit edit;
  KeywordLists target;
  std::optional<KeywordLists> photo;
  List arguments;
  List result;
};

TEST(KeywordChangesTest, WritesOnlyTheUsersAdditionsAndRemovals) {
  // Subject arguments come first, then those of the other copies, which are compared with the
  // finished subject list and not with the edit. In the "jambalaya" row the subject goes from a, b
  // to a, c; IPTC holds neither, so it loses "jambalaya" and gains both a and c, although the user
  // added only c.
  const Case cases[] = {
      {"an addition keeps the file's order and spelling",
       {List{"Tokyo", "night"}, List{"Tokyo", "night", "Rain"}},
       {List{"night", "tokyo"}, std::nullopt, std::nullopt}, std::nullopt,
       {"-XMP-dc:Subject+=Rain"}, {"night", "tokyo", "Rain"}},
      {"a removal takes the file's spelling out of every list that holds it",
       {List{"Test", "IPTC"}, List{"IPTC"}},
       {List{"test", "IPTC"}, List{"Test", "IPTC"}, List{"Kinds|Test", "IPTC"}}, std::nullopt,
       {"-XMP-dc:Subject-=test", "-IPTC:Keywords-=Test", "-XMP-lr:HierarchicalSubject-=Kinds|Test"},
       {"IPTC"}},
      {"an addition puts nothing into a hierarchy: where it belongs there is the user's to say",
       {List{}, List{"Sea"}},
       {List{}, std::nullopt, List{"Places|Beach"}}, std::nullopt,
       {"-XMP-dc:Subject+=Sea"}, {"Sea"}},
      {"a removed middle level keeps the hierarchies below it",
       {List{"Paris", "France", "Louvre"}, List{"Paris", "Louvre"}},
       {List{"Paris", "France", "Louvre"}, std::nullopt, List{"Places|France", "Places|France|Paris",
                                                              "Places|France|Paris|Louvre"}},
       std::nullopt,
       {"-XMP-dc:Subject-=France", "-XMP-lr:HierarchicalSubject-=Places|France"}, {"Paris", "Louvre"}},
      {"keywords held only in IPTC give way to the list the user set",
       {List{"a", "b"}, List{"a", "c"}},
       {List{"a", "b"}, List{"jambalaya"}, std::nullopt}, std::nullopt,
       {"-XMP-dc:Subject-=b", "-XMP-dc:Subject+=c", "-IPTC:Keywords-=jambalaya", "-IPTC:Keywords+=a",
        "-IPTC:Keywords+=c"},
       {"a", "c"}},
      {"another program's keyword, added since the edit, stays",
       {List{"a"}, List{"a", "b"}},
       {List{"a", "theirs"}, std::nullopt, std::nullopt}, std::nullopt,
       {"-XMP-dc:Subject+=b"}, {"a", "theirs", "b"}},
      {"a file with IPTC keywords only gets them as its subject list too",
       {List{"ExifTool", "Test", "IPTC"}, List{"ExifTool", "IPTC", "new"}},
       {std::nullopt, List{"ExifTool", "Test", "IPTC"}, std::nullopt}, std::nullopt,
       {"-XMP-dc:Subject+=ExifTool", "-XMP-dc:Subject+=IPTC", "-XMP-dc:Subject+=new",
        "-IPTC:Keywords-=Test", "-IPTC:Keywords+=new"},
       {"ExifTool", "IPTC", "new"}},
      {"a new sidecar starts from the photo's keywords",
       {List{"x", "y"}, List{"x", "z"}},
       {}, KeywordLists{std::nullopt, List{"x", "y"}, std::nullopt},
       {"-XMP-dc:Subject+=x", "-XMP-dc:Subject+=z"}, {"x", "z"}},
      {"a sidecar whose keywords are all removed hides the photo's",
       {List{"x"}, List{}},
       {}, KeywordLists{List{"x"}, std::nullopt, std::nullopt},
       {"-XMP-dc:Subject+^="}, {}},
      {"a sidecar whose empty list hides the photo's keywords keeps it so",
       {List{}, List{}},
       {List{}, std::nullopt, std::nullopt}, KeywordLists{List{"x"}, std::nullopt, std::nullopt},
       {"-XMP-dc:Subject+^="}, {}},
      {"Windows' copies follow each change where the file has them",
       {List{"one", "two"}, List{"two", "three"}},
       {List{"one", "two"}, std::nullopt, std::nullopt, List{"one", "two"}, List{"One", "two"},
        List{"one", "two"}},
       std::nullopt,
       {"-XMP-dc:Subject-=one", "-XMP-dc:Subject+=three", "-XMP-microsoft:LastKeywordXMP-=one",
        "-XMP-microsoft:LastKeywordXMP+=three", "-XMP-microsoft:LastKeywordIPTC-=One",
        "-XMP-microsoft:LastKeywordIPTC+=three", "-EXIF:XPKeywords=two;three"},
       {"two", "three"}},
      {"Windows' copies emptied are removed",
       {List{"one"}, List{}},
       {List{"one"}, std::nullopt, std::nullopt, List{"one"}, std::nullopt, List{"one"}}, std::nullopt,
       {"-XMP-dc:Subject-=one", "-XMP-microsoft:LastKeywordXMP-=one", "-EXIF:XPKeywords="}, {}},
      {"a shared sidecar keeps the other photo's addition",
       {List{}, List{"from-raw"}},
       {List{"from-jpeg"}, std::nullopt, std::nullopt}, KeywordLists{},
       {"-XMP-dc:Subject+=from-raw"}, {"from-jpeg", "from-raw"}},
      {"with the former list unknown the file's list stands in for it",
       {std::nullopt, List{"a", "c"}},
       {List{"a", "b"}, std::nullopt, std::nullopt}, std::nullopt,
       {"-XMP-dc:Subject-=b", "-XMP-dc:Subject+=c"}, {"a", "c"}},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since all rows share the same two checks.
    SCOPED_TRACE(c.name);
    // The IPTC mode is left at its default, kChanges, so the rows expect "-=" and "+=" for IPTC
    // keywords.
    KeywordWrite write = keyword_write(c.edit, c.target, c.photo);
    EXPECT_EQ(write.arguments, c.arguments);
    EXPECT_EQ(write.result, c.result);
  }
}

// When the IPTC block is rewritten in UTF-8, its keywords are written again as the whole new list.
TEST(KeywordChangesTest, IptcKeywordsAsAWholeList) {
  const KeywordLists target{List{"a", "b"}, List{"a", "b"}, std::nullopt};
  KeywordWrite write = keyword_write(KeywordEdit{List{"a", "b"}, List{"b", "東京"}}, target, std::nullopt,
                                     IptcKeywords::kWholeList);
  // The subject list still gets only the changes, while IPTC gets "=" for each keyword of the new
  // list. The untouched "b" must be among them, because the whole list replaces what the tag held.
  EXPECT_EQ(write.arguments, (List{"-XMP-dc:Subject-=a", "-XMP-dc:Subject+=東京", "-IPTC:Keywords=b",
                                   "-IPTC:Keywords=東京"}));
  // "b" is written again but was already in IPTC, so only the new keyword counts as added.
  EXPECT_EQ(write.iptc_added, List{"東京"});
  // With no keyword left there is nothing to repeat "=" for, so one "=" without a value clears the
  // tag.
  write = keyword_write(KeywordEdit{List{"a", "b"}, List{}}, target, std::nullopt, IptcKeywords::kWholeList);
  EXPECT_EQ(write.arguments, (List{"-XMP-dc:Subject-=a", "-XMP-dc:Subject-=b", "-IPTC:Keywords="}));
}

TEST(KeywordChangesTest, ARescanKeepsTheUsersEditOnTopOfWhatTheFileGained) {
  const KeywordEdit edit{List{"a", "b"}, List{"a", "c"}};
  // The edit amounts to removing b and adding c. Applied to a, b, theirs it drops b, keeps the
  // other two in their order and appends c.
  EXPECT_EQ(rebase_keyword_edit(edit, List{"a", "b", "theirs"}), (List{"a", "theirs", "c"}));
  // Without a former list no removals or additions can be worked out, so the user's list wins and
  // "z" goes.
  EXPECT_EQ(rebase_keyword_edit(KeywordEdit{std::nullopt, List{"a"}}, List{"z"}), List{"a"});
}

// A photo with a hundred thousand keywords, half of them new: every addition is written once and
// the list comes out whole (a look-up per keyword, not a pass over the list).
TEST(KeywordChangesTest, HandlesAHundredThousandKeywords) {
  List held, wanted;
  for (int i = 0; i < 50000; ++i) held.push_back("kept " + std::to_string(i));
  wanted = held;
  for (int i = 0; i < 50000; ++i) wanted.push_back("New " + std::to_string(i));
  wanted.push_back("KEPT 7");  // the same keyword in another case adds nothing
  // Subject and IPTC both start with the 50,000 kept keywords, so each needs the same 50,000
  // additions and no removal.
  const KeywordWrite write =
      keyword_write(KeywordEdit{held, wanted}, KeywordLists{held, held, std::nullopt}, std::nullopt);
  EXPECT_EQ(write.result.size(), 100000u);
  EXPECT_EQ(write.arguments.size(), 100000u);  // each addition into the subject list and IPTC
  EXPECT_EQ(write.arguments.front(), "-XMP-dc:Subject+=New 0");
  // IPTC additions follow all the subject ones and keep the subject list's order, which puts the
  // last new keyword at the end.
  EXPECT_EQ(write.arguments.back(), "-IPTC:Keywords+=New 49999");
}

}  // namespace
}  // namespace phorvex
