/*
 * Turns the autofocus tags of a metadata record into one focus box, in percent of the picture as
 * turned by its orientation. `extract_focus` picks a reader by brand; the reader gives a centre, a
 * size and the frame they are measured in, or none when a tag it needs is missing or unreadable.
 * `finish` then scales the box to fractions of the frame, limits it to the picture, turns it and
 * multiplies by 100. Nothing is kept between calls.
 */
#include "app/src/makernotes/focus_point.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/src/core/number_text.h"
#include "app/src/core/unicode_text.h"
#include "app/src/exiftool/tag_map.h"

namespace phorvex {

namespace {

// A box centre, size and the reference frame they are measured in.
struct FrameBox {
  // The unit differs by brand but must be the same for all six values, since dividing by the frame
  // cancels it. `cy` counts downwards from the top edge.
  double cx, cy, bw, bh, fw, fh;
};

std::optional<double> num(const ExifValue& record, std::string_view key) {
  const ExifValue* v = record.find(key);
  return v ? v->finite_number() : std::nullopt;
}

// The pointer leads into the record and is valid only as long as the record is.
const std::string* text(const ExifValue& record, std::string_view key) {
  const ExifValue* v = record.find(key);
  return v && v->is_text() ? &v->string_value() : nullptr;
}

std::optional<double> parse_trimmed(std::string_view s) {
  auto d = parse_double(trim_white_space(s));
  if (d && std::isfinite(*d)) return d;
  return std::nullopt;
}

std::optional<FrameBox> nikon_box(const ExifValue& r) {
  // The position is used as the centre of the box as it stands, with no shift by half the size.
  auto x = num(r, "AFAreaXPosition"), y = num(r, "AFAreaYPosition");
  auto w = num(r, "AFAreaWidth"), h = num(r, "AFAreaHeight");
  auto fw = num(r, "AFImageWidth"), fh = num(r, "AFImageHeight");
  if (!x || !y || !w || !h || !fw || !fh) return std::nullopt;
  return FrameBox{*x, *y, *w, *h, *fw, *fh};
}

// The first AF point in focus: a non-negative integer.
std::optional<uint64_t> canon_af_index(const ExifValue& v) {
  if (v.is_number()) {
    auto i = v.integer_value();
    if (i && *i >= 0) return static_cast<uint64_t>(*i);
    return std::nullopt;
  }
  if (!v.is_text()) return std::nullopt;
  // The first non-empty entry decides: "3,4,5" gives 3 and ",7" gives 7. If that entry is not a
  // plain integer, as in "3.5" or a lone "+", the answer is none and later entries are not tried.
  for (std::string_view piece : split_white_space(v.string_value())) {
    size_t start = 0;
    // `start` may equal the size after a trailing comma; `substr` allows that and gives an empty
    // part, and the missing next comma ends the loop.
    while (start <= piece.size()) {
      size_t comma = piece.find(',', start);
      std::string_view part = piece.substr(start, comma == std::string_view::npos ? piece.npos : comma - start);
      if (!part.empty()) {
        if (part.front() == '+') part.remove_prefix(1);
        if (part.empty()) return std::nullopt;
        uint64_t value = 0;
        for (char c : part) {
          if (c < '0' || c > '9') return std::nullopt;
          // Keeps the next step from wrapping: up to this bound, value * 10 + 9 still fits in 64
          // bits.
          if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
          value = value * 10 + static_cast<uint64_t>(c - '0');
        }
        return value;
      }
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  }
  return std::nullopt;
}

std::optional<FrameBox> canon_box(const ExifValue& r, const std::optional<std::string>& model) {
  const ExifValue* points = r.find("AFPointsInFocus");
  if (!points) return std::nullopt;
  auto index = canon_af_index(*points);
  auto fw = num(r, "AFImageWidth"), fh = num(r, "AFImageHeight");
  if (!index || !fw || !fh) return std::nullopt;
  double at[4];
  const char* lists[4] = {"AFAreaXPositions", "AFAreaYPositions", "AFAreaWidths", "AFAreaHeights"};
  for (int k = 0; k < 4; ++k) {
    // A camera with a single AF point gets each list as one bare number; it still is a list.
    const ExifValue* v = r.find(lists[k]);
    if (!v) return std::nullopt;
    auto list = parse_number_list(*v);
    // The index counts from 0 and picks the same place in all four lists, so index 2 needs at
    // least three numbers in each.
    if (!list || *index >= list->size()) return std::nullopt;
    at[k] = (*list)[*index];
  }
  bool powershot = model && unicode_lower(*model).find("powershot") != std::string::npos;
  // Positions are offsets from the middle of the frame. They count upwards unless the model is a
  // PowerShot, hence the sign: in a frame 4000 high, an offset of 500 gives row 1500, or 2500 for
  // a PowerShot.
  double y = powershot ? at[1] : -at[1];
  return FrameBox{*fw / 2 + at[0], *fh / 2 + y, at[2], at[3], *fw, *fh};
}

bool is_dng(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  return ext.size() == 4 && unicode_lower(ext) == ".dng";
}

std::optional<FrameBox> fujifilm_box(const ExifValue& r, const std::string& path) {
  if (is_dng(path)) return std::nullopt;
  if (const std::string* mode = text(r, "AFMode"); mode && *mode == "No") return std::nullopt;
  const ExifValue* pixel = r.find("FocusPixel");
  if (!pixel) return std::nullopt;
  auto list = parse_number_list(*pixel);
  if (!list || list->size() < 2) return std::nullopt;
  double px = (*list)[0], py = (*list)[1];
  // Only a point with neither coordinate above zero counts as unset; (0, 500) on the left edge is
  // accepted.
  if (px <= 0 && py <= 0) return std::nullopt;
  const char* candidates[3][2] = {{"ExifImageWidth", "ExifImageHeight"},
                                  {"ImageWidth", "ImageHeight"},
                                  {"RawImageFullWidth", "RawImageFullHeight"}};
  std::optional<std::pair<double, double>> frame;
  for (const auto& c : candidates) {
    auto w = num(r, c[0]), h = num(r, c[1]);
    // A frame that does not contain the point cannot be the one it was measured in. Of the others
    // the smallest area wins: for the point (3000, 2000), 1920 x 1280 is skipped and 6000 x 4000
    // is taken before 6240 x 4160.
    if (!w || !h || *w <= 0 || *h <= 0 || *w < px || *h < py) continue;
    if (!frame || *w * *h < frame->first * frame->second) frame = std::make_pair(*w, *h);
  }
  if (!frame) return std::nullopt;
  // No size is read for this brand, so the box gets 3 percent of each side: 180 x 120 in a frame
  // of 6000 x 4000.
  return FrameBox{px, py, 0.03 * frame->first, 0.03 * frame->second, frame->first, frame->second};
}

std::optional<FrameBox> olympus_box(const ExifValue& r) {
  const std::string* areas = text(r, "AFAreas");
  if (!areas) return std::nullopt;
  auto a = parse_olympus_af_areas(*areas);
  if (!a) return std::nullopt;
  auto [x1, y1, x2, y2] = *a;
  // The four numbers are two opposite corners on a grid that ends at 255. With x from 120 to 136
  // the centre is 128 and the width 16; `fabs` lets the corners come in either order.
  return FrameBox{(x1 + x2) / 2, (y1 + y2) / 2, std::fabs(x2 - x1), std::fabs(y2 - y1), 255, 255};
}

std::optional<FrameBox> pentax_box(const ExifValue& r) {
  const std::string* frame_text = text(r, "AFFrameSize");
  const std::string* size_text = text(r, "AFAreaSize");
  const ExifValue* areas = r.find("AFAreas");
  if (!frame_text || !size_text || !areas || !areas->is_array() || areas->items().empty() ||
      !areas->items().front().is_text()) {
    return std::nullopt;
  }
  auto frame = parse_wxh(*frame_text);
  auto size = parse_wxh(*size_text);
  auto corner = parse_pentax_af_area(areas->items().front().string_value());
  if (!frame || !size || !corner) return std::nullopt;
  // Only the first area is used, and its position is a corner, so half the size is added: corner
  // 300,200 with size 60x40 gives the centre 330, 220.
  return FrameBox{corner->first + size->first / 2, corner->second + size->second / 2, size->first,
                  size->second, frame->first, frame->second};
}

std::optional<FocusPoint> finish(const FrameBox& b, int64_t orientation) {
  // Written as `!(v > 0)` so that NaN is refused together with zero and negative values, before
  // the divisions below.
  if (!(b.fh > 0) || !(b.fw > 0) || !(b.bw > 0) || !(b.bh > 0)) return std::nullopt;
  double x0 = std::clamp((b.cx - b.bw / 2) / b.fw, 0.0, 1.0);
  double y0 = std::clamp((b.cy - b.bh / 2) / b.fh, 0.0, 1.0);
  // The size is cut where the box would pass the far edge: a left side at 0.95 with a width of 0.1
  // keeps 0.05.
  double w0 = std::min(b.bw / b.fw, 1 - x0);
  double h0 = std::min(b.bh / b.fh, 1 - y0);
  Box o = orient_box(orientation, {x0, y0, w0, h0});
  FocusPoint p{100 * o.x, 100 * o.y, 100 * o.w, 100 * o.h};
  for (double v : {p.x, p.y, p.w, p.h}) {
    if (!std::isfinite(v)) return std::nullopt;
  }
  return p;
}

}  // namespace

std::optional<FocusPoint> extract_focus(const std::optional<std::string>& brand, const ExifValue& record,
                                        const std::optional<std::string>& model, int64_t orientation,
                                        const std::string& path) {
  if (!brand || !record.is_object()) return std::nullopt;
  std::optional<FrameBox> box;
  // The names must match those that `brand_for` returns. Brands without a reader here, such as
  // Sony, leave `box` empty and give none.
  if (*brand == "Nikon") box = nikon_box(record);
  else if (*brand == "Canon") box = canon_box(record, model);
  else if (*brand == "Fujifilm") box = fujifilm_box(record, path);
  else if (*brand == "Olympus") box = olympus_box(record);
  else if (*brand == "Ricoh/Pentax") box = pentax_box(record);
  if (!box) return std::nullopt;
  return finish(*box, orientation);
}

Box orient_box(int64_t orientation, const Box& box) {
  // Orientation 1 and values outside the known range leave the box as it is.
  if (orientation < 2 || orientation > 8) return box;
  auto map = [orientation](double x, double y) -> std::pair<double, double> {
    switch (orientation) {
      case 2: return {1 - x, y};
      case 3: return {1 - x, 1 - y};
      case 4: return {x, 1 - y};
      case 5: return {y, x};
      case 6: return {1 - y, x};
      case 7: return {1 - y, 1 - x};
      default: return {y, 1 - x};  // 8
    }
  };
  // Two opposite corners are mapped and sorted again, because a turn changes which one is top
  // left. Orientation 6 takes the box {0.1, 0.2, 0.3, 0.1} to the corners (0.8, 0.1) and (0.7,
  // 0.4), which gives {0.7, 0.1, 0.1, 0.3}.
  auto [p1, q1] = map(box.x, box.y);
  auto [p2, q2] = map(box.x + box.w, box.y + box.h);
  return {std::min(p1, p2), std::min(q1, q2), std::fabs(p1 - p2), std::fabs(q1 - q2)};
}

std::optional<std::pair<double, double>> parse_wxh(std::string_view text) {
  // Splits at the first lower-case "x"; both sides are trimmed, so "720 x 480" reads like
  // "720x480". The sign is not checked here, since `finish` refuses sizes that are not positive.
  size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto w = parse_trimmed(text.substr(0, x));
  auto h = parse_trimmed(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return std::make_pair(*w, *h);
}

std::optional<std::vector<double>> parse_number_list(const ExifValue& value) {
  std::optional<std::string> text = value.original_text();
  if (!text) return std::nullopt;
  std::vector<double> numbers;
  for (std::string_view piece : split_white_space(*text)) {
    auto d = parse_double(piece);
    // Pieces that are not finite numbers are skipped, so a text without numbers gives an empty
    // list and not none. Callers must check the size before they index.
    if (d && std::isfinite(*d)) numbers.push_back(*d);
  }
  return numbers;
}

std::optional<std::pair<double, double>> parse_pentax_af_area(std::string_view text) {
  // Without a bracket `find` gives npos and the whole text is kept. "300,200(1)" is read as 300
  // and 200.
  std::string_view head = text.substr(0, text.find('('));
  size_t comma = head.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  auto x = parse_trimmed(head.substr(0, comma));
  auto y = parse_trimmed(head.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return std::make_pair(*x, *y);
}

std::optional<std::array<double, 4>> parse_olympus_af_areas(std::string_view text) {
  std::array<double, 4> values{};
  size_t found = 0, i = 0;
  while (i < text.size() && found < 4) {
    // Whatever is not a digit only separates, so "(118,32)-(137,49)" gives 118, 32, 137, 49. The
    // minus sign is not read as one, and text after the fourth number is ignored.
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    auto d = parse_double(text.substr(start, i - start));
    if (!d || !std::isfinite(*d)) return std::nullopt;
    values[found++] = *d;
  }
  if (found < 4) return std::nullopt;
  return values;
}

}  // namespace phorvex
