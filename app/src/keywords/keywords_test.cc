/*
 * Exercises keyword cleaning, replacement, batch changes and the pending mark on an in-memory
 * catalog. `write_photo_keywords` plays the part of reading a photo's file: it links names without
 * marking the photo. `set_photo_keywords_inner` and the batch functions play the user's edit,
 * after which the `dirty` column tells whether the list differs from the one the file holds. Most
 * tests therefore write first, edit second and then compare names, vocabulary and mark.
 */
#include "app/src/keywords/keywords.h"

#include "app/src/catalog/pending_edits.h"

#include <gtest/gtest.h>

#include "tests/catalog_fixture.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

using Names = std::vector<std::string>;
using testing::add_folder;
using testing::add_photo;

// GoogleTest builds a new fixture for each test, so no vocabulary or mark carries over. `photo_`
// starts without keywords, which makes the empty list the one its file holds until a test writes
// another.
class KeywordsTest : public ::testing::Test {
 protected:
  KeywordsTest() : db_(testing::memory_catalog()) {
    folder_ = add_folder(db_, "/p");
    photo_ = add_photo(db_, folder_, "/p/a.jpg");
  }
  // Ordered by id, so names come in the order they were added, unlike `photo_keyword_names`, which
  // sorts them under NOCASE.
  Names vocabulary() {
    auto query = db_.prepare("SELECT name FROM keywords ORDER BY id");
    return query_all(query, [](const Statement& row) { return row.get_text(0); });
  }
  bool dirty(int64_t id) {
    auto query = db_.prepare("SELECT dirty FROM photos WHERE id = ?1");
    query.bind(1, id);
    return query_row(query, [](const Statement& row) { return row.get_bool(0); });
  }

  Db db_;
  int64_t folder_ = 0;
  int64_t photo_ = 0;
};

TEST_F(KeywordsTest, CleaningTrimsDropsBlanksAndUnicodeCaseDuplicates) {
  struct Case {
    Names given;
    Names cleaned;
  };
  // Literals such as "\xC3\x89" "clair" are split because a hex escape takes in every hex digit
  // that follows, and "c" is one. The last row shows that white space outside ASCII is trimmed as
  // well.
  const Case cases[] = {
      {{"  Beach ", "beach", "", "Sunset", "BEACH"}, {"Beach", "Sunset"}},
      {{"\xC3\x89" "clair", "\xC3\xA9" "clair"}, {"\xC3\x89" "clair"}},  // Éclair, éclair
      {{"sunset", "SUNSET"}, {"sunset"}},
      {{" ", "\t\xE2\x80\x83"}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(clean_keyword_list(c.given), c.cleaned);
}

TEST_F(KeywordsTest, SetInnerLinksCleanedListAndMarksDirty) {
  // Of the five entries, the blank one and two repeats of "Beach" are dropped.
  Names cleaned = set_photo_keywords_inner(db_, photo_, {"  Beach ", "beach", "", "Sunset", "BEACH"});
  EXPECT_EQ(cleaned, (Names{"Beach", "Sunset"}));
  EXPECT_EQ(photo_keyword_names(db_, photo_), (Names{"Beach", "Sunset"}));
  EXPECT_TRUE(dirty(photo_));
}

TEST_F(KeywordsTest, ExistingEntryWinsUnderNocaseButNotForNonAsciiLetters) {
  write_photo_keywords(db_, photo_, {"beach", "\xC3\xA9" "clair"});  // beach, éclair
  int64_t other = add_photo(db_, folder_, "/p/b.jpg");
  set_photo_keywords_inner(db_, other, {"Beach", "\xC3\x89" "clair"});  // Beach, Éclair
  // NOCASE folds only A-Z: "Beach" joins "beach", "Éclair" becomes a second entry.
  EXPECT_EQ(photo_keyword_names(db_, other), (Names{"beach", "\xC3\x89" "clair"}));
  EXPECT_EQ(vocabulary(), (Names{"beach", "\xC3\xA9" "clair", "\xC3\x89" "clair"}));
}

TEST_F(KeywordsTest, WriteDoesNotCleanButLinksOneEntryOnce) {
  // The list is passed on uncleaned; both spellings meet the same vocabulary entry under NOCASE,
  // which is linked once. The photo stays unmarked because no edit is recorded on this path.
  write_photo_keywords(db_, photo_, {"a", "A"});
  EXPECT_EQ(photo_keyword_names(db_, photo_), (Names{"a"}));
  EXPECT_FALSE(dirty(photo_));
}

TEST_F(KeywordsTest, NamesComeInNocaseOrder) {
  write_photo_keywords(db_, photo_, {"cherry", "Banana", "apple"});
  EXPECT_EQ(photo_keyword_names(db_, photo_), (Names{"apple", "Banana", "cherry"}));
  // Reading the names of an unknown photo gives an empty list, whereas setting them throws.
  EXPECT_EQ(photo_keyword_names(db_, 999), Names{});
}

TEST_F(KeywordsTest, EmptyListRemovesLinksKeepsVocabularyAndMarksDirty) {
  write_photo_keywords(db_, photo_, {"a", "b"});
  // A list of blanks cleans down to the empty list, which is a valid value and clears the photo.
  // The mark follows because the file's list was "a", "b".
  EXPECT_EQ(set_photo_keywords_inner(db_, photo_, {"  "}), Names{});
  EXPECT_EQ(photo_keyword_names(db_, photo_), Names{});
  EXPECT_EQ(vocabulary(), (Names{"a", "b"}));
  EXPECT_TRUE(dirty(photo_));
}

TEST_F(KeywordsTest, AMissingPhotoIsNotFoundAndAddsNothing) {
  EXPECT_EQ(testing::error_message([&] { set_photo_keywords_inner(db_, 999, {"new"}); }), "Photo not found");
  EXPECT_EQ(vocabulary(), Names{});
  // The photo is looked up even when there is nothing to link.
  EXPECT_EQ(testing::error_message([&] { set_photo_keywords_inner(db_, 999, {}); }), "Photo not found");
}

// A replacement that fails half-way leaves the old list whole and the photo as clean as it was.
TEST_F(KeywordsTest, FailedReplacementKeepsTheOldList) {
  write_photo_keywords(db_, photo_, {"Old", "Older"});
  // The trigger refuses only the name "c", so the failure comes after earlier names of the list
  // have been handled, in the middle of the replacement.
  db_.execute_batch(
      "CREATE TRIGGER refuse_c BEFORE INSERT ON keywords WHEN NEW.name = 'c' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_THROW(set_photo_keywords_inner(db_, photo_, {"a", "b", "c"}), SqliteError);
  // Called directly, without the savepoint of `set_photo_keywords_inner`, the write must still
  // undo its own half-done work.
  EXPECT_THROW(write_photo_keywords(db_, photo_, {"a", "c"}), SqliteError);
  EXPECT_EQ(photo_keyword_names(db_, photo_), (Names{"Old", "Older"}));
  // "a" and "b" are gone again, so the new vocabulary entries were undone together with the links.
  EXPECT_EQ(vocabulary(), (Names{"Old", "Older"}));
  EXPECT_FALSE(dirty(photo_));
}

TEST_F(KeywordsTest, AddKeepsCurrentNamesFirstAndCountsPerPhoto) {
  write_photo_keywords(db_, photo_, {"Beach"});
  add_photo(db_, folder_, "/p/unlisted.jpg");  // the list stays within the catalog
  // `photo_` is changed and 999 matches no photo, hence one updated and one failed. "beach" is
  // dropped as a repeat of the current "Beach", and "sea" is added after it.
  UpdateCounts counts = add_keywords_to_photos_inner(db_, {photo_, 999}, {"beach", "sea"});
  EXPECT_EQ(counts.updated, 1u);
  EXPECT_EQ(counts.failed, 1u);
  EXPECT_EQ(photo_keyword_names(db_, photo_), (Names{"Beach", "sea"}));
  EXPECT_TRUE(dirty(photo_));
}

TEST_F(KeywordsTest, SetForPhotosWithEmptyListClearsAll) {
  int64_t other = add_photo(db_, folder_, "/p/b.jpg");
  write_photo_keywords(db_, other, {"From file"});  // as read from its file
  set_keywords_for_photos_inner(db_, {photo_, other}, {"x"});
  UpdateCounts counts = set_keywords_for_photos_inner(db_, {photo_, other}, {});
  EXPECT_EQ(counts.to_json().dump(), R"({"updated":2,"failed":0})");
  EXPECT_EQ(photo_keyword_names(db_, other), Names{});
  // The file of `other` holds "From file", so an empty list is still a change waiting to be
  // written.
  EXPECT_TRUE(dirty(other));
  // The photo without keywords in its file is back to what the file holds: nothing is pending.
  EXPECT_FALSE(dirty(photo_));
}

// Putting back the list the file holds (an Undo) is no edit; the same list is no edit either.
TEST_F(KeywordsTest, TheFilesOwnListIsNoEdit) {
  write_photo_keywords(db_, photo_, {"Sea", "Dune"});
  // The same names in another order are no edit.
  set_photo_keywords_inner(db_, photo_, {"Dune", "Sea"});
  EXPECT_FALSE(dirty(photo_));
  set_photo_keywords_inner(db_, photo_, {"Sea", "Dune", "Sky"});
  EXPECT_TRUE(dirty(photo_));
  EXPECT_TRUE(pending_edits(db_, photo_).keywords);
  // Letter case makes no difference either: "sea" and "dune" join the entries "Sea" and "Dune", so
  // the names read back equal the file's. Dropping "Sky" thereby clears the mark set just before.
  set_photo_keywords_inner(db_, photo_, {"sea", "dune"});
  EXPECT_FALSE(dirty(photo_));
  EXPECT_TRUE(pending_edits(db_, photo_).empty());
}

TEST_F(KeywordsTest, SetAndReloadAnswersThePhoto) {
  Photo photo = set_photo_keywords_and_reload(db_, photo_, {"b", "A"});
  // The reloaded photo lists its keywords in NOCASE order, not in the order given.
  EXPECT_EQ(photo.keywords, (Names{"A", "b"}));
  EXPECT_TRUE(photo.dirty);
}

TEST(KeywordVocabularyTest, ListsEveryNameInNocaseOrder) {
  auto state = testing::memory_state();
  state->db.with([](Db& db) {
    int64_t id = add_photo(db, add_folder(db, "/p"), "/p/a.jpg");
    write_photo_keywords(db, id, {"cherry", "Banana", "apple"});
    // Unlinks all three names from the only photo; the vocabulary must list them all the same.
    write_photo_keywords(db, id, {});
  });
  EXPECT_EQ(get_keyword_vocabulary(*state).dump(), R"(["apple","Banana","cherry"])");
}

}  // namespace
}  // namespace phorvex
