// ListedIds: a list of ids a command was given (photos, or the items of a keyword set), bounded and
// checked against the catalog in one go. Each id counts once, where it first stands; a list that
// names far more distinct ids than there are rows to name (more than twice as many, with room for
// a thousand removed since the list was made) is refused at once with a sentence; the ids
// without a row are found with one query: the list is put into a temporary table with prepared
// inserts of many rows each inside one unit, then joined with the catalog. While a ListedIds lives, the
// table `temp.listed_ids` (position, id) holds its list, so a command can change every listed row
// with one statement joined to it.
// Thread-safety: the caller holds the catalog's `db` lock for the object's whole life; one
// ListedIds at a time per connection.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/src/core/sqlite_db.h"

namespace phorvex {

class ListedIds {
 public:
  ListedIds(const ListedIds&) = delete;
  ListedIds& operator=(const ListedIds&) = delete;
  ListedIds(ListedIds&& other) noexcept;
  ListedIds& operator=(ListedIds&&) = delete;
  // Empties the temporary table.
  ~ListedIds();

  // The photo ids of a command. Throws Error when the list names more distinct photos than the
  // catalog holds ("The list names 1000000 photos, but the catalog holds 3.").
  static ListedIds photos(Db& db, std::span<const int64_t> listed);
  // The item ids of keyword set `set_id`, refused the same way beyond the set's item count.
  static ListedIds set_items(Db& db, int64_t set_id, std::span<const int64_t> listed);

  // The distinct ids, in the order they were first listed.
  const std::vector<int64_t>& ids() const { return ids_; }
  // Whether ids()[index] has a row.
  bool known(size_t index) const { return known_[index]; }
  // The distinct ids that have a row, in list order.
  std::vector<int64_t> known_ids() const;
  size_t known_count() const { return known_count_; }

 private:
  ListedIds(Db& db, std::vector<int64_t> ids);
  // Fills the temporary table and marks the ids that `missing_sql` (positions of listed ids
  // without a row; ?1, when it has one, bound to `scope`) names.
  void look_up(const char* missing_sql, int64_t scope);

  Db* db_;
  std::vector<int64_t> ids_;
  std::vector<bool> known_;
  size_t known_count_ = 0;
  bool filled_ = false;
};

// How many distinct photos a list may name before ListedIds::photos refuses it, and how many the
// catalog holds. A list naming at most kPhotosAnyListMayName photos is never refused.
struct PhotoListBound {
  size_t most = 0;
  int64_t held = 0;
};
inline constexpr size_t kPhotosAnyListMayName = 1000;
PhotoListBound photo_list_bound(Db& db);

// Refuses, with the sentence of ListedIds::photos, a list of `listed` entries that each name a
// photo (repeats counting each time) when there are far more of them than the catalog holds.
void refuse_list_beyond_catalog(Db& db, size_t listed);

// The sentence for a list longer than what it can name: `what` is "photos" or "items".
std::string too_long_list_message(size_t listed, const char* what, int64_t held,
                                  const char* holder);

}  // namespace phorvex
