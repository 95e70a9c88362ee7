/*
 * Lays photos out on PDF pages, either as a grid of thumbnails with captions or as a table of
 * rows, and writes the finished document to its destination. write_contact_sheet_pdf works out how
 * many photos fit a page, lets reader threads load and check thumbnails through read_thumbnail,
 * and takes the results in photo order to embed and draw them. Only the drawing thread touches the
 * document; the readers share just the thumbnail map and the photo list, which nobody changes
 * meanwhile. Positions are in points, with y counted up from the bottom of the page.
 */
#include "app/src/contact_sheet/contact_sheet_pdf.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/platform/quit_request.h"
#include "app/platform/regular_file.h"
#include "app/src/contact_sheet/sheet_text.h"
#include "app/src/core/error.h"
#include "app/src/core/in_order_work.h"
#include "app/src/editing/text_file.h"
#include "app/src/images/image_decoder.h"
#include "app/src/images/image_format.h"
#include "app/src/images/jpeg_codec.h"

namespace phorvex {

namespace {

constexpr float kMargin = 36;
// Together with kMargin this makes 62, the number draw_table_row and draw_grid_cell subtract from
// the page height; change them together.
constexpr float kHeaderBand = 26;
// The assumed width of a character as a share of the font size: 4.8 points at size 8. Fitting and
// right alignment rest on this estimate, not on measured widths.
constexpr float kCharWidth = 0.6f;
// Holds a thumbnail box of 92 points with 6 free above and below.
constexpr float kRowHeight = 104;
constexpr float kGridGap = 10;
// Room for two caption lines, whose baselines lie 9 and 19 points below the image.
constexpr float kCaptionBand = 20;
constexpr size_t kThumbnailReaders = 2;

Rgb grey(float v) { return {v, v, v}; }

// An empty text adds no operations at all. A fit_width of 0 comes from push_text, whose callers
// give no width.
void push_run(DrawOps& ops, const std::string& text, PdfFont font, Rgb color, float x, float y,
              float size, float fit_width) {
  if (text.empty()) return;
  ops.push_back(op::BeginText{});
  ops.push_back(op::TextPosition{x, y});
  ops.push_back(op::SelectFont{font, size});
  ops.push_back(op::SetFill{color});
  ops.push_back(op::ShowText{text, fit_width});
  ops.push_back(op::EndText{});
}

// The layout of a grid page, by the usable width and height of the page.
struct GridLayout {
  uint64_t columns = 1;
  uint64_t rows = 1;
  float cell = 0;
  float image = 0;
  float pitch = 0;
};

// Cuts off the fraction but never answers 0, so the results can be used as divisors: 5.4 gives 5
// and 0.4 gives 1. The negated comparison also catches NaN, which, like a negative number, must
// not reach the cast to an unsigned type.
uint64_t at_least_one(float quotient) {
  if (!(quotient > 0)) return 1;
  return std::max<uint64_t>(static_cast<uint64_t>(quotient), 1);
}

// In portrait the usable width is 540: 550 / 137.5 gives 4 columns, cells of (540 - 30) / 4 =
// 127.5, images 99.45 high, a pitch of 129.45 and floor(694 / 129.45) = 5 rows, so 20 photos a
// page. In landscape it comes to 5 columns of 136 and 3 rows, so 15.
GridLayout grid_layout(const PageStyle& style) {
  GridLayout g;
  const float usable = style.width - 2 * kMargin;
  g.columns = at_least_one(std::round((usable + kGridGap) / 137.5f));
  g.cell = (usable - kGridGap * static_cast<float>(g.columns - 1)) / static_cast<float>(g.columns);
  g.image = 0.78f * g.cell;
  g.pitch = g.image + kCaptionBand + kGridGap;
  g.rows = at_least_one(std::floor((style.height - 2 * kMargin - kHeaderBand) / g.pitch));
  return g;
}

// 694 / 104 gives 6 rows in portrait, 514 / 104 gives 4 in landscape.
uint64_t table_rows(const PageStyle& style) {
  return at_least_one(std::floor((style.height - 2 * kMargin - kHeaderBand) / kRowHeight));
}

void fill_box(DrawOps& ops, Rgb color, float x0, float y0, float w, float h) {
  ops.push_back(op::SetFill{color});
  ops.push_back(op::FillPolygon{{{{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}}}});
}

// The thumbnail as large as fits in the box, centred, aspect kept; or the placeholder.
void place_thumbnail(DrawOps& ops, const std::optional<EmbeddedImage>& image, const PageStyle& style,
                     float x0, float y0, float bw, float bh) {
  // A side of zero would divide by zero below, so such an image gets the placeholder.
  if (image && image->width > 0 && image->height > 0) {
    const float w = static_cast<float>(image->width);
    const float h = static_cast<float>(image->height);
    // The tighter side decides: 480 x 320 in a box of 127.5 x 99.45 scales by 0.2656 to 127.5 x
    // 85, with 7.225 points free above and below. A small image is enlarged the same way.
    const float s = std::min(bw / w, bh / h);
    ops.push_back(op::DrawImage{image->id, x0 + (bw - w * s) / 2, y0 + (bh - h * s) / 2, w * s, h * s});
    return;
  }
  fill_box(ops, style.placeholder, x0, y0, bw, bh);
  // 42 is the estimated width of the ten characters at size 7: 10 * 7 * 0.6.
  push_text(ops, "No preview", PdfFont::kHelvetica, style.muted, x0 + (bw - 42) / 2, y0 + bh / 2 - 3, 7);
}

// r counts rows on this page from 0, and b is the bottom edge of the row: 792 - 62 - 104 = 626 for
// the first in portrait. The stripe of every second row goes in first, since later operations
// paint over earlier ones.
void draw_table_row(DrawOps& ops, const std::optional<EmbeddedImage>& thumbnail,
                    const PageStyle& style, const ContactSheetPhotoInput& photo,
                    const std::vector<std::string>& headers, uint64_t r) {
  const float b = style.height - 62 - kRowHeight * static_cast<float>(r + 1);
  if (r % 2 == 1) fill_box(ops, style.stripe, kMargin, b, style.width - 2 * kMargin, kRowHeight);
  place_thumbnail(ops, thumbnail, style, 42, b + 6, 92, 92);

  // Fields without a header and headers without a field are left out. The left half takes the odd
  // one: 7 fields split into 4 and 3.
  const size_t n = std::min(photo.columns.size(), headers.size());
  const size_t left = n - n / 2;
  // In portrait this is 210, so values are 150 wide: the left ones run from 200 to 350, the right
  // ones from 426 to 576, exactly the right margin.
  const float column_width = (style.width - 192) / 2;
  const float value_width = std::max(column_width - 60, 20.0f);
  // Centres the lines of the left half in the row, 13 points each: 4 lines leave 26 free above.
  // The right half starts at the same height, even when it has a line less.
  const float first = (b + kRowHeight) -
                      std::max((kRowHeight - 13 * static_cast<float>(left)) / 2, 6.0f) - 10.4f;
  for (size_t i = 0; i < n; ++i) {
    const bool in_left = i < left;
    const float line = static_cast<float>(in_left ? i : i - left);
    const float y = first - 13 * line;
    const float label_x = in_left ? 140 : column_width + 156;
    const float value_x = in_left ? 200 : column_width + 216;
    push_fitted_text(ops, headers[i], PdfFont::kHelveticaBold, style.muted, label_x, y, 7.5f, 56);
    push_fitted_text(ops, photo.columns[i], PdfFont::kHelvetica, style.text, value_x, y, 8.5f,
                     value_width);
  }
}

// k counts cells on this page from 0, left to right and then down. In portrait k = 5 is row 1,
// column 1: x = 36 + 137.5 = 173.5 and y = 730 - 129.45 - 99.45 = 501.1, the bottom edge of the
// image. Caption lines after the second are not drawn.
void draw_grid_cell(DrawOps& ops, const std::optional<EmbeddedImage>& thumbnail,
                    const PageStyle& style, const GridLayout& g, const ContactSheetPhotoInput& photo,
                    uint64_t k) {
  const float row = static_cast<float>(k / g.columns);
  const float column = static_cast<float>(k % g.columns);
  const float x = kMargin + column * (g.cell + kGridGap);
  const float y = (style.height - 62) - row * g.pitch - g.image;
  place_thumbnail(ops, thumbnail, style, x, y, g.cell, g.image);
  const auto& lines = photo.caption_lines;
  if (!lines.empty()) push_fitted_text(ops, lines[0], PdfFont::kHelvetica, style.text, x, y - 9, 7, g.cell);
  if (lines.size() >= 2) push_fitted_text(ops, lines[1], PdfFont::kHelvetica, style.text, x, y - 19, 7, g.cell);
}

}  // namespace

PageStyle page_style(bool landscape, bool dark) {
  PageStyle s;
  s.background = grey(dark ? 0.0f : 1.0f);
  s.text = grey(dark ? 1.0f : 0.12f);
  s.muted = grey(dark ? 0.62f : 0.5f);
  s.rule = grey(dark ? 0.32f : 0.75f);
  s.stripe = grey(dark ? 0.14f : 0.95f);
  s.placeholder = grey(dark ? 0.22f : 0.88f);
  s.width = landscape ? 792 : 612;
  s.height = landscape ? 612 : 792;
  return s;
}

void fill_page_background(DrawOps& ops, float x, float y, float width, float height,
                          const PageStyle& style) {
  fill_box(ops, style.background, x, y, width, height);
}

void draw_page_header(DrawOps& ops, const PageStyle& style, const std::string& title,
                      uint64_t page, uint64_t page_count) {
  push_text(ops, title, PdfFont::kHelveticaBold, style.text, kMargin, style.height - 28, 10);
  const std::string label = "Page " + std::to_string(page) + " of " + std::to_string(page_count);
  // Right-aligns the label by estimate: "Page 1 of 3" has 11 characters, 52.8 points at size 8, so
  // it starts at 523.2 on a portrait page.
  const float estimate = static_cast<float>(label.size()) * 8 * kCharWidth;
  push_text(ops, label, PdfFont::kHelvetica, style.muted, style.width - kMargin - estimate,
            style.height - 28, 8);
  ops.push_back(op::SetStroke{style.rule});
  ops.push_back(op::SetLineWidth{0.5f});
  ops.push_back(op::StrokeLine{{kMargin, style.height - 36}, {style.width - kMargin, style.height - 36}});
}

void push_text(DrawOps& ops, const std::string& text, PdfFont font, Rgb color, float x, float y,
               float size) {
  push_run(ops, text, font, color, x, y, size, 0);
}

void push_fitted_text(DrawOps& ops, std::string_view text, PdfFont font, Rgb color, float x,
                      float y, float size, float width) {
  push_run(ops, fit_text(text, width, size), font, color, x, y, size, width);
}

std::string fit_text(std::string_view text, float width, float size) {
  const float quotient = std::floor(width / (size * kCharWidth));
  // A size of 0 can make the quotient infinite or NaN, which must not be cast to an integer.
  size_t limit = quotient > 0 && std::isfinite(quotient) ? static_cast<size_t>(quotient) : 0;
  limit = std::max<size_t>(limit, 3);
  std::string drawable = drawable_text(text);
  const std::vector<size_t> clusters = cluster_boundaries(drawable);
  if (clusters.size() - 1 <= limit) return drawable;
  drawable.resize(clusters[limit - 1]);
  return drawable + "\u2026";
}

// Runs on several reader threads at once, so it may only read the map. The result holds either
// JPEG bytes or pixels, never both, and embed_thumbnail tells them apart by pixels. A thumbnail
// that is missing, unreadable or undecodable gives nothing, which becomes a placeholder instead of
// failing the sheet.
std::optional<ThumbnailData> read_thumbnail(const ThumbnailMap& thumbnails, int64_t photo_id) {
  auto entry = thumbnails.find(photo_id);
  if (entry == thumbnails.end()) return std::nullopt;
  ThumbnailData out;
  try {
    out.jpeg = read_regular_file(entry->second, Links::kFollow);
  } catch (const Error&) {
    return std::nullopt;
  }
  try {
    if (sniff_image_format(out.jpeg) == ImageFormat::kJpeg) {
      const int components = jpeg_components(out.jpeg);
      // Grey and three-component JPEGs keep their bytes; one with four components, such as CMYK,
      // and other image formats are decoded to pixels below.
      if (components == 1 || components == 3) {
        // Decoding at the smallest scale still reads every block: a JPEG that our decoder
        // refuses is not passed on.
        decode_fitted(out.jpeg, Size{1, 1});
        return out;
      }
    }
    out.pixels = decode_image(out.jpeg);
    out.jpeg.clear();
    return out;
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::optional<EmbeddedImage> embed_thumbnail(PdfDocument& doc, const std::optional<ThumbnailData>& thumbnail) {
  if (!thumbnail) return std::nullopt;
  if (!thumbnail->pixels) {
    if (auto image = doc.add_jpeg(thumbnail->jpeg)) return image;
    // A JPEG the document can't store as it is goes in as pixels.
    try {
      return doc.add_pixels(decode_image(thumbnail->jpeg));
    } catch (const Error&) {
      return std::nullopt;
    }
  }
  return doc.add_pixels(*thumbnail->pixels);
}

uint64_t write_contact_sheet_pdf(const std::vector<ContactSheetPhotoInput>& photos,
                                 const std::vector<std::string>& column_headers, bool table,
                                 bool landscape, bool dark, const ThumbnailMap& thumbnails,
                                 const std::string& dest_path) {
  const PageStyle style = page_style(landscape, dark);
  const std::string title = table ? "Phorvex Contact Table" : "Phorvex Contact Sheet";
  PdfDocument doc(title);
  const GridLayout grid = grid_layout(style);
  const uint64_t capacity = table ? table_rows(style) : grid.columns * grid.rows;
  // Rounds up: 41 photos at 20 a page give (41 + 19) / 20 = 3. An empty list still gets one page,
  // with just its header.
  const uint64_t page_count = std::max<uint64_t>((photos.size() + capacity - 1) / capacity, 1);

  // The thumbnails go in as they are, in a document not much larger than they are together.
  size_t expected = 64 * 1024 * page_count;
  // A file whose size can't be read simply adds nothing; this sum only sizes the buffer.
  for (const auto& [id, path] : thumbnails) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (!error) expected += size;
  }
  // Capped at 256 MiB, so a huge list doesn't claim all that memory up front.
  doc.reserve(std::min<size_t>(expected, size_t{256} << 20));
  // The thumbnails are read and checked (every JPEG decoded once) by threads of their own, up to
  // two pages ahead, while the pages are drawn.
  InOrderWork<std::optional<ThumbnailData>> reads(
      photos.size(), [&](size_t i) { return read_thumbnail(thumbnails, photos[i].id); }, kThumbnailReaders,
      static_cast<size_t>(2 * capacity));
  for (uint64_t page = 0; page < page_count; ++page) {
    DrawOps ops;
    fill_page_background(ops, 0, 0, style.width, style.height, style);
    draw_page_header(ops, style, title, page + 1, page_count);
    // At 20 a page, page index 1 covers photos 20 to 39, and the last page ends at the end of the
    // list.
    const uint64_t first = page * capacity;
    const uint64_t last = std::min<uint64_t>(first + capacity, photos.size());
    for (uint64_t i = first; i < last; ++i) {
      // A request to stop ends the sheet between two photos; nothing is written.
      if (quit_requested()) throw Error(stopped_after("contact sheet", i, photos.size(), "photos"));
      // i rises by one across all the pages, so results are taken in the order of the list.
      const std::optional<EmbeddedImage> thumbnail = embed_thumbnail(doc, reads.take(i));
      if (table) {
        draw_table_row(ops, thumbnail, style, photos[i], column_headers, i - first);
      } else {
        draw_grid_cell(ops, thumbnail, style, grid, photos[i], i - first);
      }
    }
    doc.add_page(style.width, style.height, ops);
  }
  // The destination is touched only here, once the whole document exists, so a stop or an error
  // while drawing leaves an older sheet as it was.
  replace_file_contents(dest_path, doc.serialize(), "couldn't write PDF");
  return page_count;
}

}  // namespace phorvex
