/*
 * Decodes a photo, or an image embedded in it, to fit the preview box, turns it upright and
 * encodes it as JPEG; json_byte_array then makes the bytes fit for a JSON answer.
 */
#include "app/src/thumbnails/preview.h"

#include "app/src/core/error.h"
#include "app/src/core/json_writer.h"
#include "app/src/images/file_extension.h"
#include "app/src/images/image_decoder.h"
#include "app/src/images/jpeg_codec.h"
#include "app/src/images/orientation.h"
#include "app/src/thumbnails/thumbnail_maker.h"

namespace phorvex {

std::string make_preview(const std::string& path, int64_t orientation, const PreviewTagReader& read) {
  Image image;
  if (is_direct_image_extension(lowercase_extension(path))) {
    image = decode_fitted(read_whole_file(path), kPreviewBox);
  } else {
    std::optional<Image> embedded = decode_embedded_preview(path, kPreviewBox, read);
    if (!embedded) throw Error("no decodable embedded preview found in " + path);
    image = std::move(*embedded);
  }
  // Turning after fitting handles fewer pixels, and the square box still holds the result:
  // 1800x1200 becomes 1200x1800.
  return encode_jpeg(apply_orientation(std::move(image), orientation), kJpegQuality);
}

std::string make_preview(const std::string& path, int64_t orientation) {
  return make_preview(path, orientation, read_preview_tag);
}

std::string json_byte_array(std::string_view bytes) {
  std::string out;
  // At most three digits and a comma per byte, plus two brackets.
  out.reserve(bytes.size() * 4 + 2);
  JsonWriter writer(out);
  writer.begin_array();
  // Unsigned, so 0xFF becomes 255 and not -1.
  for (unsigned char byte : bytes) writer.value(uint64_t{byte});
  writer.end_array();
  return out;
}

}  // namespace phorvex
