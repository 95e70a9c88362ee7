// Export copies: choosing a free name for a photo's copy in the destination folder
// ("IMG_1.JPG", "IMG_1 (2).JPG", ...) and copying the file there without ever replacing an
// existing entry. Thread-safety: no shared state; the caller serialises work on one folder.
#pragma once

#include <optional>
#include <set>
#include <string>

namespace phorvex {

// The stem and the extension (text after the last dot) of a file name; a name whose only dot is
// its first character has no extension.
struct NameParts {
  std::string stem;
  std::optional<std::string> extension;
};
NameParts name_parts(const std::string& filename);

// "{stem} ({n}).{extension}", or "{stem} ({n})" without extension.
std::string numbered_name(const NameParts& parts, int64_t n);

// Copies `source` into `dest_dir` under `filename`, or under the first numbered name (from 2 on)
// that is neither in `used` nor an existing entry of the folder. The copy is created exclusively,
// so an entry that appears meanwhile is never overwritten (the next name is taken instead); a copy
// that fails midway is removed. Adds the chosen name to `used` and answers it.
// Throws Error("couldn't copy file: REASON").
std::string copy_into_folder(const std::string& source, const std::string& dest_dir,
                             const std::string& filename, std::set<std::string>& used);

}  // namespace phorvex
