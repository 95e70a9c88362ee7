/*
 * Builds the record of one file in steps: metadata first, because the maker-note read needs its
 * make, model and orientation, then the name, size and sidecar facts.
 */
#include "app/src/inspector/inspect.h"

#include <filesystem>

#include "app/src/core/utf8.h"
#include "app/src/exiftool/metadata_reader.h"
#include "app/src/inspector/inspectable_files.h"

namespace fs = std::filesystem;

namespace phorvex {

InspectedFile inspect(const std::string& path) {
  MetadataRead read = read_metadata(path, /*read_file_itself=*/true);
  // 1 is the EXIF value for an image that needs no turning.
  const int64_t orientation = read.data.orientation.value_or(1);

  InspectedFile file;
  try {
    file.maker_notes = read_maker_notes(path, read.data.make, read.data.model, orientation);
  } catch (const std::exception&) {
    file.maker_notes = MakerNoteInfo{};
  }

  std::string name = fs::path(path).filename().string();
  file.path = path;
  file.filename = lossy_utf8(name);
  file.extension = name_extension(name);
  std::error_code ec;
  // This overload reports failure through ec instead of throwing.
  uintmax_t size = fs::file_size(path, ec);
  if (!ec) file.file_size = static_cast<uint64_t>(size);
  file.has_sidecar = find_sidecar(path).has_value();
  // Moved only now, since the maker-note read above still uses the make and model.
  file.data = std::move(read.data);
  file.keywords = std::move(read.keywords);
  return file;
}

}  // namespace phorvex
