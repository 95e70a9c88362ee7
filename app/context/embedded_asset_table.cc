/*
 * Serves request paths from the table of compressed records: load turns the path into a key, find
 * looks it up, and brotli_decompress unpacks the match into a new string. Nothing is cached, so
 * each load of the same path decompresses it again.
 */
#include "app/context/embedded_asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>

#include "app/platform/asset_scope.h"
#include "app/src/core/error.h"

namespace phorvex {

// The search is linear, and the result points into the caller's record array rather than to a
// copy.
const EmbeddedAsset* EmbeddedAssetTable::find(std::string_view key) const {
  auto it = std::find_if(assets_.begin(), assets_.end(),
                         [&](const EmbeddedAsset& a) { return a.key == key; });
  return it == assets_.end() ? nullptr : &*it;
}

std::optional<LoadedAsset> EmbeddedAssetTable::load(std::string_view request_path) const {
  std::string key(request_path);
  // The empty case must be settled first, because front() below needs at least one character.
  if (key.empty() || key == "/") key = "/index.html";
  if (key.front() != '/') key.insert(key.begin(), '/');
  const EmbeddedAsset* asset = find(key);
  if (asset == nullptr) return std::nullopt;
  return LoadedAsset{content_type_for(key), brotli_decompress(asset->compressed, asset->compressed_size)};
}

std::string brotli_decompress(const unsigned char* data, size_t size) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) throw Error("could not start the brotli decoder");
  std::string out;
  size_t available_in = size;
  const uint8_t* next_in = data;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  std::array<uint8_t, 65536> buffer;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    size_t available_out = buffer.size();
    uint8_t* next_out = buffer.data();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    // `available_out` is the space left over, so the difference is what this pass wrote.
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
  }
  // The state is released before the result is checked, so a damaged asset does not leak it. All
  // input was given at once, so a decoder still asking for more means a truncated stream and
  // counts as damage.
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) throw Error("embedded asset is damaged");
  return out;
}

}  // namespace phorvex
