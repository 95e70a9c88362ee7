/*
 * Walks a Photoshop document front to back with a bounds-checked cursor and feeds the image data
 * that follows the layer section to the sink as 8-bit RGB rows. The header is checked first, then
 * the stored rows of the colour channels are located, and only then does output begin. Because the
 * document keeps whole channels one after another, each output row is gathered from one stored row
 * per channel.
 */
#include "app/src/images/psd_decoder.h"

#include <cstring>
#include <string>
#include <vector>

namespace phorvex {

namespace {

enum Mode : uint16_t { kGrayscale = 1, kRgb = 3, kCmyk = 4, kDuotone = 8 };

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  // Reads a big-endian number and moves past it: bytes 01 02 give 258. A width above 8 would lose
  // the leading bytes.
  uint64_t be(size_t width) {
    need(width);
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<uint8_t>(bytes_[at_ + i]);
    at_ += width;
    return value;
  }
  void skip(uint64_t n) {
    need(n);
    at_ += n;
  }
  std::string_view take(uint64_t n) {
    need(n);
    std::string_view out = bytes_.substr(at_, n);
    at_ += n;
    return out;
  }

 private:
  void need(uint64_t n) const {
    // `at_` never exceeds the size, so the subtraction can't wrap, while at_ + n could for a huge
    // length from the document.
    if (n > bytes_.size() - at_) throw DecodeError("the Photoshop document ends early");
  }
  std::string_view bytes_;
  size_t at_ = 0;
};

// Unpacks one PackBits row of `out.size()` bytes.
void unpack_bits(std::string_view packed, uint8_t* out, size_t size) {
  size_t o = 0;
  size_t i = 0;
  while (o < size && i < packed.size()) {
    // The control byte is signed: 2 copies the next three bytes as they are, -2 repeats the next
    // byte three times, and -128 does nothing.
    int n = static_cast<int8_t>(packed[i++]);
    if (n >= 0) {
      size_t count = static_cast<size_t>(n) + 1;
      if (i + count > packed.size() || o + count > size) break;
      for (size_t k = 0; k < count; ++k) out[o++] = static_cast<uint8_t>(packed[i++]);
    } else if (n != -128) {
      size_t count = static_cast<size_t>(1 - n);
      if (i >= packed.size() || o + count > size) break;
      uint8_t value = static_cast<uint8_t>(packed[i++]);
      for (size_t k = 0; k < count; ++k) out[o++] = value;
    }
  }
  // A run that would cross the row's end, or input that stops early, leaves the row short and ends
  // up here. Bytes left over after a full row are ignored.
  if (o != size) throw DecodeError("a compressed row of the Photoshop document is damaged");
}

}  // namespace

Image decode_psd(std::string_view bytes, DecodeSink& sink) {
  Reader r(bytes);
  if (r.take(4) != "8BPS") throw DecodeError("not a Photoshop document");
  const uint64_t version = r.be(2);
  if (version != 1 && version != 2) throw DecodeError("unknown Photoshop document version");
  const bool large = version == 2;
  r.skip(6);
  const uint64_t channels = r.be(2);
  // Height is stored before width, so these two reads can't be swapped.
  const auto image_height = static_cast<uint32_t>(r.be(4));
  const auto image_width = static_cast<uint32_t>(r.be(4));
  const Size size{image_width, image_height};
  const uint64_t depth = r.be(2);
  const uint64_t mode = r.be(2);
  DecodeSink::check_size(size);

  size_t used = 0;  // channels that make up the colour
  switch (mode) {
    case kGrayscale:
    // Duotone comes out as plain grey, since the colour mode data is skipped below.
    case kDuotone:
      used = 1;
      break;
    case kRgb:
      used = 3;
      break;
    case kCmyk:
      used = 4;
      break;
    default:
      throw DecodeError("the Photoshop document's colour mode " + std::to_string(mode) + " is not supported");
  }
  if (depth != 8 && depth != 16) {
    throw DecodeError("the Photoshop document's depth of " + std::to_string(depth) + " bits is not supported");
  }
  // Extra channels are allowed and ignored; this check also keeps channels - used from wrapping
  // further down.
  if (channels < used) throw DecodeError("the Photoshop document lacks colour channels");

  r.skip(r.be(4));              // colour mode data
  r.skip(r.be(4));              // image resources
  // Version 2 documents store this length in 8 bytes, and their packed row sizes in 4 instead of
  // 2.
  r.skip(r.be(large ? 8 : 4));  // layers and masks
  const uint64_t compression = r.be(2);
  if (compression != 0 && compression != 1) {
    throw DecodeError("the Photoshop document's image data compression is not supported");
  }

  const size_t width = size.width, height = size.height;
  const size_t bytes_per_sample = depth / 8;
  const size_t row_bytes = width * bytes_per_sample;
  // The stored rows of the colour channels (every row of channel 0 first, then channel 1 …),
  // found before anything is decoded so that a document cut short fails at once. (Nothing is
  // reserved ahead: what these lists hold is bounded by the bytes the document really has.)
  std::vector<std::string_view> rows;
  if (compression == 1) {
    std::vector<uint64_t> packed_sizes;
    for (size_t i = 0; i < used * height; ++i) packed_sizes.push_back(r.be(large ? 4 : 2));
    // The size table covers every channel and comes before the packed data, so the entries of the
    // unused channels must be passed over to reach the first row.
    r.skip((channels - used) * height * (large ? 4 : 2));
    for (uint64_t packed : packed_sizes) rows.push_back(r.take(packed));
  } else {
    for (size_t i = 0; i < used * height; ++i) rows.push_back(r.take(row_bytes));
  }

  sink.begin(size, size);
  std::vector<uint8_t> unpacked(used * row_bytes);
  std::vector<uint8_t> rgb(width * 3);
  for (size_t y = 0; y < height; ++y) {
    // Channel c of this row at unpacked + c * row_bytes.
    for (size_t c = 0; c < used; ++c) {
      // With a height of 100, row 5 of channel 2 is entry 205.
      std::string_view stored = rows[c * height + y];
      if (compression == 1) {
        unpack_bits(stored, unpacked.data() + c * row_bytes, row_bytes);
      } else {
        std::memcpy(unpacked.data() + c * row_bytes, stored.data(), row_bytes);
      }
    }
    // 16-bit samples are big-endian: their high byte comes first.
    auto sample = [&](size_t c, size_t x) -> unsigned { return unpacked[c * row_bytes + x * bytes_per_sample]; };
    for (size_t x = 0; x < width; ++x) {
      uint8_t* out = rgb.data() + x * 3;
      if (used == 1) {
        out[0] = out[1] = out[2] = static_cast<uint8_t>(sample(0, x));
      } else if (used == 3) {
        for (size_t c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(sample(c, x));
      } else {
        // Photoshop stores CMYK inverted: 255 is no ink.
        const unsigned k = sample(3, x);
        // Each colour is scaled by black, and adding 127 rounds to nearest: 128 with k = 128 gives
        // 16511 / 255 = 64, and k = 0 gives black.
        for (size_t c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((sample(c, x) * k + 127) / 255);
      }
    }
    sink.add_row(rgb.data());
  }
  return sink.finish();
}

}  // namespace phorvex
