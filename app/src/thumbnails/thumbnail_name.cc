/*
 * Names cache files from the id and a hash of the path.
 */
#include "app/src/thumbnails/thumbnail_name.h"

#include <cinttypes>
#include <cstdio>

namespace phorvex {

uint64_t fnv1a_64(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  // Unsigned, so 0xE9 enters as 233 without sign extension.
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::string thumbnail_file_name(int64_t photo_id, std::string_view path) {
  // Longest name: 20 + 1 + 16 + 4 characters, plus the terminator.
  char name[64];
  std::snprintf(name, sizeof name, "%" PRId64 "-%016" PRIx64 ".jpg", photo_id, fnv1a_64(path));
  return name;
}

}  // namespace phorvex
