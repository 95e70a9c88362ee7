#include "app/src/images/image_format.h"

#include <cstdint>

namespace phorvex {

namespace {

bool starts_with(std::string_view bytes, std::string_view magic) {
  return bytes.substr(0, magic.size()) == magic;
}

// HEIF's still-image brands, major or compatible.
bool is_heif_brand(std::string_view brand) {
  for (std::string_view b : {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs",
                             "mif1", "msf1"}) {
    if (brand == b) return true;
  }
  return false;
}

// An "ftyp" box first, naming a HEIF brand as its major brand or among its compatible ones.
bool is_heif(std::string_view bytes) {
  if (bytes.size() < 16 || bytes.substr(4, 4) != "ftyp") return false;
  uint32_t box = (uint32_t(uint8_t(bytes[0])) << 24) | (uint32_t(uint8_t(bytes[1])) << 16) |
                 (uint32_t(uint8_t(bytes[2])) << 8) | uint32_t(uint8_t(bytes[3]));
  if (box < 16 || box > bytes.size()) return false;
  if (is_heif_brand(bytes.substr(8, 4))) return true;
  for (size_t at = 16; at + 4 <= box; at += 4) {
    if (is_heif_brand(bytes.substr(at, 4))) return true;
  }
  return false;
}

}  // namespace

ImageFormat sniff_image_format(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (starts_with(bytes, "\xFF\xD8\xFF"sv)) return ImageFormat::kJpeg;
  if (starts_with(bytes, "\x89PNG\r\n\x1A\n"sv)) return ImageFormat::kPng;
  // Classic and big TIFF, both byte orders.
  if (starts_with(bytes, "II*\0"sv) || starts_with(bytes, "MM\0*"sv) ||
      starts_with(bytes, "II+\0"sv) || starts_with(bytes, "MM\0+"sv)) {
    return ImageFormat::kTiff;
  }
  if (is_heif(bytes)) return ImageFormat::kHeif;
  if (starts_with(bytes, "8BPS\0\1"sv) || starts_with(bytes, "8BPS\0\2"sv)) return ImageFormat::kPsd;
  return ImageFormat::kUnknown;
}

}  // namespace phorvex
