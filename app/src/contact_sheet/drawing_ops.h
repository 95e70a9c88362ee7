// Drawing operations of one PDF page, recorded in order by the contact-sheet helpers and played
// onto a page by PdfDocument once the list is complete. Coordinates are PDF points from the
// page's lower-left corner; texts are UTF-8 and are placed by the left end of their baseline.
// Plain values; not shared between threads while being built.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace phorvex {

// The sheet's two weights; drawn in the faces the sheet names (sheet_faces.h).
enum class PdfFont { kHelvetica, kHelveticaBold };

struct Rgb {
  float r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct PdfPoint {
  float x = 0, y = 0;
  bool operator==(const PdfPoint&) const = default;
};

// An image object of the document, shared by all of its pages.
using PdfImageId = uint32_t;

namespace op {
struct SetFill { Rgb color; bool operator==(const SetFill&) const = default; };
struct SetStroke { Rgb color; bool operator==(const SetStroke&) const = default; };
struct SetLineWidth { float width; bool operator==(const SetLineWidth&) const = default; };
// The page's shapes are all four-cornered.
struct FillPolygon { std::array<PdfPoint, 4> points; bool operator==(const FillPolygon&) const = default; };
struct StrokeLine { PdfPoint from, to; bool operator==(const StrokeLine&) const = default; };
struct BeginText { bool operator==(const BeginText&) const = default; };
struct TextPosition { float x, y; bool operator==(const TextPosition&) const = default; };
struct SelectFont { PdfFont font; float size; bool operator==(const SelectFont&) const = default; };
// With a positive `fit_width`, a text measured wider than that many points is cut at its end,
// between grapheme clusters, and ends in an ellipsis.
struct ShowText {
  std::string text;
  float fit_width = 0;
  bool operator==(const ShowText&) const = default;
};
struct EndText { bool operator==(const EndText&) const = default; };
// The image drawn over the rectangle of `width` × `height` points whose lower-left corner is (x, y).
struct DrawImage {
  PdfImageId image;
  float x, y, width, height;
  bool operator==(const DrawImage&) const = default;
};
}  // namespace op

using DrawOp = std::variant<op::SetFill, op::SetStroke, op::SetLineWidth, op::FillPolygon,
                            op::StrokeLine, op::BeginText, op::TextPosition, op::SelectFont,
                            op::ShowText, op::EndText, op::DrawImage>;
using DrawOps = std::vector<DrawOp>;

}  // namespace phorvex
