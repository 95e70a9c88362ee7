// PdfDocument: one PDF being built in memory on a cairo PDF surface: a title, image objects,
// pages made from finished drawing-operation lists, and the serialised bytes. Texts are drawn
// composed (NFC) and laid out by Pango in the faces the sheet names (sheet_faces.h), each script
// run tagged with its language, so every script is shaped by its own face, right-to-left text is
// ordered, combining marks stay on their letters and emoji are drawn in colour; a text wider than
// its place is cut between grapheme clusters (grapheme_clusters.h). The text of every line reads
// back in every PDF reader (pdf_text_line.h). Every font used is embedded as a subset. JPEG
// thumbnails are stored as they are (DCT-encoded); decoded pixels are stored compressed.
// Not thread-safe: one document per thread; separate documents are independent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/src/contact_sheet/drawing_ops.h"
#include "app/src/images/image.h"

namespace phorvex {

struct EmbeddedImage {
  PdfImageId id = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

class PdfDocument {
 public:
  // Throws Error("couldn't create PDF document: REASON").
  explicit PdfDocument(const std::string& title);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // A baseline or progressive JPEG of 1 or 3 components, stored as it is; none for bytes that
  // are not such a JPEG.
  std::optional<EmbeddedImage> add_jpeg(std::string_view bytes);
  // Decoded 8-bit RGB pixels, stored compressed.
  std::optional<EmbeddedImage> add_pixels(const Image& image);

  // Room for a document of about `bytes`, so that the bytes written are not copied again and
  // again as they grow.
  void reserve(size_t bytes);

  // A page of `width` × `height` points. Throws Error("couldn't draw a page: REASON").
  void add_page(float width, float height, const DrawOps& ops);

  // Finishes the document; no page may be added afterwards. Throws
  // Error("couldn't serialise the document: REASON").
  std::string serialize();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace phorvex
