// The file-name rule of the thumbnail cache: "<photo id>-<FNV-1a 64 of the path>.jpg", the hash
// written as 16 lower-case hex digits, so a renamed photo gets a new name.
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace phorvex {

// 64-bit FNV-1a over the bytes.
uint64_t fnv1a_64(std::string_view bytes);

// `path` is the photo's path text as stored in the catalog.
std::string thumbnail_file_name(int64_t photo_id, std::string_view path);

}  // namespace phorvex
