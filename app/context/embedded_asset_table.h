// EmbeddedAssetTable: the built page stored inside the executable, one brotli-compressed record
// per file keyed by its absolute URL path ("/index.html", "/assets/index-....js"). Assets stay
// compressed until a request decompresses one; the content type comes from the file extension
// (content_type_for of app/platform/asset_scope.h).
// Thread-safety: immutable after construction; `load` may be called from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace phorvex {

struct EmbeddedAsset {
  std::string_view key;
  const unsigned char* compressed;
  size_t compressed_size;
};

struct LoadedAsset {
  std::string content_type;
  std::string bytes;
};

class EmbeddedAssetTable {
 public:
  EmbeddedAssetTable() = default;
  explicit EmbeddedAssetTable(std::span<const EmbeddedAsset> assets) : assets_(assets) {}

  std::span<const EmbeddedAsset> assets() const { return assets_; }
  const EmbeddedAsset* find(std::string_view key) const;
  // The asset for a request path: "/" and "" mean "/index.html", a path without its leading
  // slash is taken as absolute. Nothing for an unknown path; a damaged asset throws Error.
  std::optional<LoadedAsset> load(std::string_view request_path) const;

 private:
  std::span<const EmbeddedAsset> assets_;
};

// Decompresses one brotli stream; throws Error when it is damaged.
std::string brotli_decompress(const unsigned char* data, size_t size);

}  // namespace phorvex
