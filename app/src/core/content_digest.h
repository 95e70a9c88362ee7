// A short digest of content, to tell whether a file whose change time moved (a hard link, a
// backup made with links, a permission or attribute change, a move away and back) still holds
// what it held: 64-bit FNV-1a, written as 16 lower-case hex digits. It guards against another
// program's change, not against an adversary, so a fast non-cryptographic hash is enough.
// Thread-safety: pure functions; reading a file is safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace phorvex {

// FNV-1a, fed in chunks.
class ContentDigest {
 public:
  void add(std::string_view bytes);
  std::string hex() const;

 private:
  uint64_t state_ = 0xcbf29ce484222325ull;
};

// The digest of `bytes`.
std::string digest_of(std::string_view bytes);

// The digest of the regular file's bytes (links followed); none when it isn't one or can't be
// read whole.
std::optional<std::string> file_digest(const std::string& path);

}  // namespace phorvex
