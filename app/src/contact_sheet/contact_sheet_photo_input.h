// ContactSheetPhotoInput: one photo of a contact sheet as the page names it ({"id",
// "captionLines", "columns"}). Decoded by CommandInput; a plain value, safe to copy between threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace phorvex {

struct ContactSheetPhotoInput {
  int64_t id = 0;
  std::vector<std::string> caption_lines;
  std::vector<std::string> columns;
};

}  // namespace phorvex
