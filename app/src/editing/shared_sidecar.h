// Photos that share one sidecar: a raw file and its JPEG of the same shot ("a.raf", "a.jpg") both
// read and write "a.xmp". A save into such a sidecar writes a field for both, so two different
// pending values of one field (or two different pending keyword lists) can't both be saved:
// neither is, and each photo's save fails naming the field ("Keywords") and the other file, while
// its other fields still save. After any save into a shared
// sidecar the other photos that share it are read again, so their rows show what it holds now.
// Thread-safety: the caller holds the catalog's `db` lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/src/catalog/pending_edits.h"
#include "app/src/catalog/write_mode.h"
#include "app/src/core/sqlite_db.h"

namespace phorvex {

struct SidecarSharer {
  int64_t photo_id = 0;
  std::string path;
  std::string filename;
};

// Finds the photos that share a sidecar, listing each folder's photos once (one per save).
class SidecarSharing {
 public:
  // The other photos of photo `photo_id`'s folder whose sidecar is `sidecar` (the one sidecar
  // mode writes for the photo, whether or not it exists yet), in id order.
  std::vector<SidecarSharer> sharers(Db& db, int64_t photo_id, const std::string& sidecar);

 private:
  // Per folder id: its photos by the letter-case-blind name of their expected sidecar (only a
  // photo whose sidecar name is another's but for case can find the same sidecar).
  std::map<int64_t, std::map<std::string, std::vector<SidecarSharer>>> folders_;
};

// The photo's pending fields that a photo sharing its sidecar has pending with another value.
struct SharedFieldConflicts {
  std::set<std::string> fields;  // editable field keys, and kPendingKeywords for the keyword list
  std::optional<std::string> message;  // names the fields and the other files; none without conflict
};

SharedFieldConflicts shared_field_conflicts(Db& db, int64_t photo_id, const PendingEdits& pending,
                                            const std::vector<SidecarSharer>& sharers,
                                            const std::string& sidecar);

// Reads every photo of `sharers` again (sidecar mode) after a save wrote their sidecar.
void reread_sharers(Db& db, const std::vector<SidecarSharer>& sharers);

}  // namespace phorvex
