/*
 * Both entry points open the bytes in a libheif context of their own and take the primary image's
 * handle. From there heif_exif copies out a metadata block, while decode_heif checks the sizes,
 * decodes to interleaved RGB and feeds the rows to the sink. Smart pointers own the libheif
 * objects, so an exception on the way frees them, and the context, declared first, goes last. A
 * failure is thrown by decode_heif but turned into an empty string by heif_exif.
 */
#include "app/src/images/heif_decoder.h"

#include <libheif/heif.h>

#include <memory>
#include <mutex>
#include <string>

#include "app/src/images/heif_transform.h"

namespace phorvex {

namespace {

struct ContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleRelease {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageRelease {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

// Turns a failed libheif call into an exception. The fallback text covers a null or empty message.
void check(const heif_error& error) {
  if (error.code != heif_error_Ok) {
    throw DecodeError(error.message && *error.message ? error.message : "the HEIF image could not be read");
  }
}

Size size_of(int width, int height) {
  // Sizes that aren't positive become 0 x 0, which check_size refuses; a negative one cast
  // directly would wrap to a huge width.
  if (width <= 0 || height <= 0) return {};
  return {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

// The primary image of `bytes`, read (not decoded) into `context`.
std::unique_ptr<heif_image_handle, HandleRelease> primary_image(heif_context* context,
                                                                std::string_view bytes) {
  // The decoders libheif finds at start-up are registered once for the whole process.
  static std::once_flag once;
  std::call_once(once, [] { heif_init(nullptr); });
  // The context keeps reading from the caller's buffer, so bytes must stay alive and unchanged as
  // long as the context and its handle are in use.
  check(heif_context_read_from_memory_without_copy(context, bytes.data(), bytes.size(), nullptr));
  heif_image_handle* handle = nullptr;
  check(heif_context_get_primary_image_handle(context, &handle));
  return std::unique_ptr<heif_image_handle, HandleRelease>(handle);
}

}  // namespace

std::string heif_exif(std::string_view bytes) {
  try {
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context) return {};
    auto handle = primary_image(context.get(), bytes);
    heif_item_id id = 0;
    // There is room for one ID, so at most one Exif block is looked at.
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &id, 1) < 1) return {};
    std::string block(heif_image_handle_get_metadata_size(handle.get(), id), '\0');
    if (heif_image_handle_get_metadata(handle.get(), id, block.data()).code != heif_error_Ok) return {};
    // A four-byte big-endian offset to the TIFF header comes first.
    if (block.size() < 4) return {};
    uint32_t offset = 0;
    for (int i = 0; i < 4; ++i) offset = (offset << 8) | static_cast<uint8_t>(block[i]);
    // The offset counts from the end of its own four bytes. With offset 6, for a leading
    // "Exif\0\0", the TIFF header starts at byte 10. The size check above keeps the subtraction
    // from wrapping.
    if (offset > block.size() - 4) return {};
    return block.substr(4 + offset);
  } catch (const DecodeError&) {
    return {};
  }
}

Image decode_heif(std::string_view bytes, DecodeSink& sink) {
  std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
  if (!context) throw DecodeError("the HEIF decoder could not be set up");
  auto handle = primary_image(context.get(), bytes);

  // Both the stored and the shown size stay within the cap before anything is decoded.
  DecodeSink::check_size(size_of(heif_image_handle_get_ispe_width(handle.get()),
                                 heif_image_handle_get_ispe_height(handle.get())));
  const Size full = size_of(heif_image_handle_get_width(handle.get()),
                            heif_image_handle_get_height(handle.get()));
  DecodeSink::check_size(full);

  std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
  // Rows are read below as one byte per sample, so deeper images have to be brought down to 8
  // bits.
  options->convert_hdr_to_8bit = 1;
  heif_image* raw_image = nullptr;
  check(heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, options.get()));
  std::unique_ptr<heif_image, ImageRelease> image(raw_image);

  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const Size delivered = size_of(heif_image_get_width(image.get(), heif_channel_interleaved),
                                 heif_image_get_height(image.get(), heif_channel_interleaved));
  // Rows may be padded, so a stride above width * 3 is fine; a smaller one would make the last row
  // read past the plane.
  if (!plane || delivered.width == 0 || delivered.height == 0 || stride < 0 ||
      size_t(stride) < size_t{delivered.width} * 3) {
    throw DecodeError("the HEIF image has no pixels");
  }
  // libheif was not asked to scale, so full and delivered are the same and any fitting is left to
  // the sink. begin also applies the cap to the size that really came out.
  sink.begin(delivered, delivered);
  for (uint32_t y = 0; y < delivered.height; ++y) sink.add_row(plane + size_t{y} * stride);
  Image out = sink.finish();
  // libheif applies the file's rotation and mirroring by default, so the pixels are already
  // turned; the flag passes that on with the image.
  out.turned_by_file = heif_primary_image_is_turned(bytes);
  return out;
}

}  // namespace phorvex
