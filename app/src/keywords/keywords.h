// Photo keywords: the shared vocabulary (`keywords`, unique under NOCASE) and each photo's links
// to it (`photo_keywords`). Every keyword change of a photo goes through these functions.
// Thread-safety: the Db-taking functions run with the caller holding the catalog's `db` lock;
// the CatalogState-taking commands take that lock themselves for their whole body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/src/catalog/catalog_state.h"
#include "app/src/catalog/photo.h"
#include "app/src/catalog/photo_keyword_links.h"
#include "app/src/catalog/photo_keyword_map.h"
#include "app/src/catalog/update_counts.h"
#include "app/src/core/sqlite_db.h"

namespace phorvex {

// The most keywords one list may give a photo. A longer list (the page never makes one) is
// refused whole before anything is written, so that no call holds the catalog on its list.
inline constexpr size_t kMostPhotoKeywords = 1000;

// Throws Error (too_many_keywords_message) when `keywords` is longer than kMostPhotoKeywords.
void refuse_too_many_keywords(const std::vector<std::string>& keywords);

// Trims each keyword (Unicode White_Space), drops empty ones and later ones whose full Unicode
// lower-case form equals an earlier one's; input order and letter case are kept.
std::vector<std::string> clean_keyword_list(const std::vector<std::string>& keywords);

// Cleans `keywords`, makes them the photo's keyword list and records the list as pending (or as
// no longer pending when it is the list the file holds), as one unit; returns the cleaned list.
// Throws PhotoNotFound for a photo no longer in the catalog.
// `ids`, when given, holds the vocabulary entries of a run of such calls.
std::vector<std::string> set_photo_keywords_inner(Db& db, int64_t photo_id,
                                                  const std::vector<std::string>& keywords,
                                                  KeywordIds* ids = nullptr);

// Bodies of the photo keyword commands (the caller holds `db`); each refuses a list longer than
// kMostPhotoKeywords first:
// set the list and answer the reloaded photo;
Photo set_photo_keywords_and_reload(Db& db, int64_t photo_id,
                                    const std::vector<std::string>& keywords);
// the same list for every photo, each once, per-photo failures (a photo no longer in the
// catalog among them) counted;
UpdateCounts set_keywords_for_photos_inner(Db& db, const std::vector<int64_t>& photo_ids,
                                           const std::vector<std::string>& keywords);
// each photo's current names followed by `keywords`, per-photo failures counted.
UpdateCounts add_keywords_to_photos_inner(Db& db, const std::vector<int64_t>& photo_ids,
                                          const std::vector<std::string>& keywords);

// Command get_keyword_vocabulary: every vocabulary name in NOCASE order.
nlohmann::ordered_json get_keyword_vocabulary(CatalogState& state);

}  // namespace phorvex
