// A photo's keyword links: the photo's entries in `photo_keywords`, each pointing to a name of
// the shared vocabulary (`keywords`, unique under NOCASE), added there when new. Edits, discards,
// imports and rescans replace a photo's list through here.
// Thread-safety: runs with the caller holding the catalog's `db` lock.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/src/core/sqlite_db.h"

namespace phorvex {

// The vocabulary entries of the names a run of keyword writes uses, each looked up (and added
// when new) once: a list given to many photos in one command costs one link per photo and name.
// Lives within one hold of the catalog lock.
class KeywordIds {
 public:
  explicit KeywordIds(Db& db);
  // The entry `name` resolves to (NOCASE, which folds A-Z only), added when new.
  int64_t of(const std::string& name);
  // Forgets every entry: after a unit that added some was undone.
  void forget() { known_.clear(); }

 private:
  Statement add_name_;
  Statement find_id_;
  std::unordered_map<std::string, int64_t> known_;  // by the name with A-Z folded
};

// Replaces the photo's links with exactly `names` (no cleaning); names that resolve to one
// vocabulary entry make one link. The replacement is one unit: when a statement fails, the photo
// keeps its old list whole. Does not mark the photo dirty.
void write_photo_keywords(Db& db, int64_t photo_id, const std::vector<std::string>& names);
// The same, with the entries of a run of writes.
void write_photo_keywords(Db& db, int64_t photo_id, const std::vector<std::string>& names,
                          KeywordIds& ids);

}  // namespace phorvex
