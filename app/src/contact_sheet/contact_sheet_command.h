// The command generate_contact_sheet: checks the layout choices, finds or makes each photo's
// cached thumbnail, then writes the sheet on the blocking pool and answers its page count.
// Thread-safety: runs as a runtime task; holds the catalog lock only around each photo's one
// query, never while a thumbnail is made or the PDF is written.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/src/catalog/catalog_state.h"
#include "app/src/contact_sheet/contact_sheet_photo_input.h"

namespace phorvex {

// Throws Error: "unknown contact sheet format: X", "... orientation: X", "... theme: X" (checked
// in that order, before anything is read or written), the database layer's text for a failing
// query other than a missing row, "couldn't write PDF: REASON", and for a list
// naming far more photos than the catalog holds the sentence of listed_ids.h. A photo listed again is
// drawn once, in its first place, with the texts it was first given. A request to stop
// (quit_request.h) ends it between two photos with nothing written: "Phorvex is quitting: the
// contact sheet stopped after 120 of 2,000 photos".
nlohmann::ordered_json generate_contact_sheet(CatalogState& state,
                                              std::vector<ContactSheetPhotoInput> photos,
                                              std::vector<std::string> column_headers,
                                              const std::string& format,
                                              const std::string& page_orientation,
                                              const std::string& theme, const std::string& dest_path);

// A sheet's list folds by photo (record_list_decoder.h): the first entry of a photo stands.
inline int64_t listed_photo(const ContactSheetPhotoInput& photo) { return photo.id; }
inline void fold_repeat(ContactSheetPhotoInput&, ContactSheetPhotoInput&&) {}

}  // namespace phorvex
