/*
 * Recognises the container from its first bytes, then finds the Exif block in it by walking JPEG
 * segments or PNG chunks, or through heif_exif. Each path ends in tiff_orientation, which scans
 * the first directory for the orientation tag; bytes of no recognised container are tried as TIFF
 * directly. A truncated or malformed structure gives none.
 */
#include "quicklook/exif_orientation.h"

#include <cstring>

#include "app/src/images/heif_decoder.h"
#include "app/src/images/image_format.h"

namespace phorvex::preview {
namespace {

constexpr uint16_t kOrientationTag = 274;

// u16 and u32 don't check bounds themselves, so has() must have accepted the range first.
struct Reader {
  std::string_view data;
  bool little = true;

  // Compares by subtraction because at + n could wrap around; the first test keeps the subtraction
  // from going below zero.
  bool has(size_t at, size_t n) const { return at <= data.size() && n <= data.size() - at; }
  uint16_t u16(size_t at) const {
    auto b = [&](size_t i) { return static_cast<uint16_t>(static_cast<unsigned char>(data[at + i])); };
    return little ? static_cast<uint16_t>(b(0) | (b(1) << 8)) : static_cast<uint16_t>((b(0) << 8) | b(1));
  }
  uint32_t u32(size_t at) const {
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(data[at + i])); };
    return little ? (b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24))
                  : ((b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3));
  }
};

uint32_t big_u32(std::string_view d, size_t at) {
  auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(d[at + i])); };
  return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

std::optional<int> valid(uint32_t value) {
  if (value >= 1 && value <= 8) return static_cast<int>(value);
  return std::nullopt;
}

std::optional<int> jpeg_orientation(std::string_view d) {
  size_t at = 2;  // after SOI
  while (at + 4 <= d.size()) {
    if (static_cast<unsigned char>(d[at]) != 0xFF) return std::nullopt;
    unsigned char marker = static_cast<unsigned char>(d[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // image data: no more headers
    // The length counts its own two bytes but not the two of the marker. A length of 16 thus means
    // 14 bytes of content from at + 4, and the next segment 18 bytes on.
    size_t length = (static_cast<unsigned char>(d[at + 2]) << 8) | static_cast<unsigned char>(d[at + 3]);
    if (length < 2 || at + 2 + length > d.size()) return std::nullopt;
    std::string_view segment = d.substr(at + 4, length - 2);
    // APP1 also carries other data, such as XMP; a segment without the Exif prefix is stepped
    // over.
    if (marker == 0xE1 && segment.size() > 6 && std::memcmp(segment.data(), "Exif\0\0", 6) == 0) {
      return tiff_orientation(segment.substr(6));
    }
    at += 2 + length;
  }
  return std::nullopt;
}

std::optional<int> png_orientation(std::string_view d) {
  size_t at = 8;  // after the signature
  while (at + 12 <= d.size()) {
    uint32_t length = big_u32(d, at);
    // The 12 bytes are the chunk's length, type and checksum. The loop condition guarantees they
    // fit, so the subtraction can't wrap.
    if (length > d.size() - at - 12) return std::nullopt;
    std::string_view type = d.substr(at + 4, 4);
    if (type == "eXIf") return tiff_orientation(d.substr(at + 8, length));
    if (type == "IDAT" || type == "IEND") return std::nullopt;
    at += 12 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> tiff_orientation(std::string_view tiff) {
  Reader r{tiff};
  if (!r.has(0, 8)) return std::nullopt;
  if (tiff.substr(0, 4) == std::string_view("II*\0", 4)) r.little = true;
  else if (tiff.substr(0, 4) == std::string_view("MM\0*", 4)) r.little = false;
  else return std::nullopt;
  size_t ifd = r.u32(4);
  if (!r.has(ifd, 2)) return std::nullopt;
  uint16_t entries = r.u16(ifd);
  for (uint16_t i = 0; i < entries; ++i) {
    // Entries of 12 bytes follow the two-byte count: with the directory at 8, the second entry
    // starts at 8 + 2 + 12 = 22.
    size_t entry = ifd + 2 + size_t{i} * 12;
    if (!r.has(entry, 12)) return std::nullopt;
    if (r.u16(entry) != kOrientationTag) continue;
    uint16_t type = r.u16(entry + 2);
    // A SHORT fills the first two bytes of the four-byte value field in either byte order. Read as
    // 32 bits, a big-endian 6 would come out as 0x00060000.
    if (type == 3) return valid(r.u16(entry + 8));   // SHORT
    if (type == 4) return valid(r.u32(entry + 8));   // LONG
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<int> read_exif_orientation(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xD8) {
    return jpeg_orientation(bytes);
  }
  if (bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) {
    return png_orientation(bytes);
  }
  if (sniff_image_format(bytes) == ImageFormat::kHeif) return tiff_orientation(heif_exif(bytes));
  return tiff_orientation(bytes);
}

}  // namespace phorvex::preview
