/*
 * The search goes down the box tree: "meta" holds "pitm", which names the primary item, and
 * "iprp", which holds the property list "ipco" and the item-to-property table "ipma". The image
 * counts as turned when an index listed for the primary item leads to an "irot" or "imir" entry.
 * Everything is a view into the caller's bytes, with sizes tested before reads, and a missing or
 * broken box ends in false.
 */
#include "app/src/images/heif_transform.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace phorvex {

namespace {

// Reads a big-endian number of up to four bytes. The caller must have checked that at + width lies
// inside bytes. The cast stops bytes from 0x80 up from being sign-extended.
uint32_t be(std::string_view bytes, size_t at, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

struct Box {
  std::string_view type;
  std::string_view body;
};

// Takes the next box off the front of `data`; none when the rest is not a whole box.
std::optional<Box> next_box(std::string_view& data) {
  if (data.size() < 8) return std::nullopt;
  uint64_t size = be(data, 0, 4);
  size_t header = 8;
  // A size of 1 means the real 64-bit size follows the type, and 0 means the box runs to the end
  // of the data.
  if (size == 1) {
    if (data.size() < 16) return std::nullopt;
    size = (uint64_t{be(data, 8, 4)} << 32) | be(data, 12, 4);
    header = 16;
  } else if (size == 0) {
    size = data.size();
  }
  // A size below the header would wrap the body length in the subtraction, and one beyond the data
  // would run off the end.
  if (size < header || size > data.size()) return std::nullopt;
  Box box{data.substr(4, 4), data.substr(header, size - header)};
  data.remove_prefix(size);
  return box;
}

// Returns the body of the first box of this type among the direct children. data is passed by
// value, so the caller's view stays put and can be searched again for another type.
std::optional<std::string_view> child(std::string_view data, std::string_view type) {
  while (std::optional<Box> box = next_box(data)) {
    if (box->type == type) return box->body;
  }
  return std::nullopt;
}

// The property indexes (1-based) that "ipma" associates with `item`.
std::vector<uint32_t> associations(std::string_view ipma, uint32_t item) {
  std::vector<uint32_t> found;
  if (ipma.size() < 8) return found;
  const uint8_t version = static_cast<uint8_t>(ipma[0]);
  const bool wide_index = be(ipma, 1, 3) & 1;
  const size_t id_width = version < 1 ? 2 : 4;
  const size_t index_width = wide_index ? 2 : 1;
  uint32_t entries = be(ipma, 4, 4);
  size_t at = 8;
  for (uint32_t e = 0; e < entries; ++e) {
    // The entry count comes from the file, so the bytes that are really there end the loop, not
    // the count alone.
    if (at + id_width + 1 > ipma.size()) break;
    uint32_t id = be(ipma, at, id_width);
    uint8_t count = static_cast<uint8_t>(ipma[at + id_width]);
    at += id_width + 1;
    if (at + size_t{count} * index_width > ipma.size()) break;
    for (uint8_t i = 0; i < count; ++i, at += index_width) {
      // The top bit marks a property as essential and is not part of the index: 0x83 means
      // property 3. Entries of other items are walked too, because at has to reach the next entry.
      uint32_t index = be(ipma, at, index_width) & (wide_index ? 0x7FFF : 0x7F);
      if (id == item && index != 0) found.push_back(index);
    }
  }
  return found;
}

}  // namespace

bool heif_primary_image_is_turned(std::string_view bytes) {
  std::optional<std::string_view> meta = child(bytes, "meta");
  if (!meta || meta->size() < 4) return false;
  meta->remove_prefix(4);  // version and flags
  std::optional<std::string_view> pitm = child(*meta, "pitm");
  std::optional<std::string_view> iprp = child(*meta, "iprp");
  if (!pitm || !iprp || pitm->size() < 6) return false;
  const bool wide_id = static_cast<uint8_t>((*pitm)[0]) != 0;
  if (wide_id && pitm->size() < 8) return false;
  const uint32_t primary = be(*pitm, 4, wide_id ? 4 : 2);

  std::optional<std::string_view> ipco = child(*iprp, "ipco");
  if (!ipco) return false;
  // The types of all properties are kept, wanted or not, because the indexes count every box in
  // "ipco".
  std::vector<std::string_view> properties;
  std::string_view rest = *ipco;
  while (std::optional<Box> box = next_box(rest)) properties.push_back(box->type);

  for (std::string_view ipma = *iprp; std::optional<Box> box = next_box(ipma);) {
    if (box->type != "ipma") continue;
    for (uint32_t index : associations(box->body, primary)) {
      // An index past the list is skipped. Zero was dropped by associations, so index - 1 can't
      // wrap.
      if (index > properties.size()) continue;
      std::string_view type = properties[index - 1];
      if (type == "irot" || type == "imir") return true;
    }
  }
  return false;
}

}  // namespace phorvex
