#include "app/src/contact_sheet/pdf_document.h"

#include <glib.h>
#include <hpdf.h>

#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "app/src/core/error.h"

namespace phorvex {

namespace {

// libharu calls this on every error and then returns the error status from the failing call;
// the first error is kept until it is looked at.
void on_hpdf_error(HPDF_STATUS error_no, HPDF_STATUS detail_no, void* user_data) {
  auto* recorded = static_cast<HPDF_STATUS*>(user_data);
  if (recorded[0] == HPDF_OK) {
    recorded[0] = error_no;
    recorded[1] = detail_no;
  }
}

// Code page 1252 at 0x80..0x9F; 0 where the code page has no character.
constexpr char32_t kWinAnsiHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

char win_ansi_byte(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  if (c >= 0xA0 && c <= 0xFF) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i) {
    if (kWinAnsiHigh[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

bool printable_in_win_ansi(gunichar c) { return c == '?' || win_ansi_byte(c) != '?'; }

}  // namespace

std::vector<TextRun> text_runs(std::string_view utf8, bool bold) {
  std::vector<TextRun> runs;
  auto add = [&](const std::optional<FontFile>& font, std::string_view bytes) {
    if (runs.empty() || runs.back().font != font) runs.push_back({font, ""});
    runs.back().bytes += bytes;
  };
  const char* p = utf8.data();
  const char* end = p + utf8.size();
  while (p < end) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      add(std::nullopt, "?");
      ++p;
      continue;
    }
    const char* next = g_utf8_next_char(p);
    if (printable_in_win_ansi(c)) {
      add(std::nullopt, std::string(1, win_ansi_byte(c)));
    } else if (std::optional<FontFile> font; !g_unichar_iscntrl(c) && (font = fallback_font_for(c, bold))) {
      add(font, std::string_view(p, next - p));
    } else {
      add(std::nullopt, "?");
    }
    p = next;
  }
  return runs;
}

std::string to_win_ansi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  const char* p = utf8.data();
  const char* end = p + utf8.size();
  while (p < end) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      out.push_back('?');
      ++p;
      continue;
    }
    out.push_back(win_ansi_byte(c));
    p = g_utf8_next_char(p);
  }
  return out;
}

struct PdfDocument::Impl {
  HPDF_STATUS error[2] = {HPDF_OK, HPDF_OK};
  HPDF_Doc doc = nullptr;
  HPDF_Font regular = nullptr;
  HPDF_Font bold = nullptr;
  std::vector<HPDF_Image> images;
  bool utf8_ready = false;
  // Embedded fonts by file and face; null for a font libharu could not load.
  std::map<std::pair<std::string, int>, HPDF_Font> unicode_fonts;

  HPDF_Font unicode_font(const FontFile& file) {
    auto key = std::make_pair(file.path, file.index);
    if (auto it = unicode_fonts.find(key); it != unicode_fonts.end()) return it->second;
    if (!utf8_ready) {
      HPDF_UseUTFEncodings(doc);
      utf8_ready = true;
    }
    const bool collection = file.path.size() > 4 && file.path.compare(file.path.size() - 4, 4, ".ttc") == 0;
    const char* name = collection
                           ? HPDF_LoadTTFontFromFile2(doc, file.path.c_str(), static_cast<HPDF_UINT>(file.index), HPDF_TRUE)
                           : HPDF_LoadTTFontFromFile(doc, file.path.c_str(), HPDF_TRUE);
    HPDF_Font font = name ? HPDF_GetFont(doc, name, "UTF-8") : nullptr;
    if (!font || error[0] != HPDF_OK) {
      font = nullptr;
      error[0] = error[1] = HPDF_OK;
      HPDF_ResetError(doc);
    }
    unicode_fonts[key] = font;
    return font;
  }
};

PdfDocument::PdfDocument(const std::string& title) : impl_(new Impl) {
  impl_->doc = HPDF_New(on_hpdf_error, impl_->error);
  if (!impl_->doc) {
    delete impl_;
    throw Error("couldn't create PDF document");
  }
  HPDF_SetCompressionMode(impl_->doc, HPDF_COMP_TEXT | HPDF_COMP_IMAGE | HPDF_COMP_METADATA);
  HPDF_SetInfoAttr(impl_->doc, HPDF_INFO_TITLE, to_win_ansi(title).c_str());
  impl_->regular = HPDF_GetFont(impl_->doc, "Helvetica", "WinAnsiEncoding");
  impl_->bold = HPDF_GetFont(impl_->doc, "Helvetica-Bold", "WinAnsiEncoding");
  check("set up the document");
}

PdfDocument::~PdfDocument() {
  HPDF_Free(impl_->doc);
  delete impl_;
}

void PdfDocument::check(const char* what) {
  if (impl_->error[0] == HPDF_OK) return;
  char text[96];
  std::snprintf(text, sizeof text, "couldn't %s: PDF error 0x%04X (detail %u)", what,
                static_cast<unsigned>(impl_->error[0]), static_cast<unsigned>(impl_->error[1]));
  throw Error(text);
}

std::optional<EmbeddedImage> PdfDocument::keep(void* handle) {
  auto image = static_cast<HPDF_Image>(handle);
  if (!image || impl_->error[0] != HPDF_OK) {
    impl_->error[0] = impl_->error[1] = HPDF_OK;
    HPDF_ResetError(impl_->doc);
    return std::nullopt;
  }
  impl_->images.push_back(image);
  return EmbeddedImage{static_cast<PdfImageId>(impl_->images.size() - 1),
                       HPDF_Image_GetWidth(image), HPDF_Image_GetHeight(image)};
}

std::optional<EmbeddedImage> PdfDocument::add_jpeg(std::string_view bytes) {
  return keep(HPDF_LoadJpegImageFromMem(impl_->doc, reinterpret_cast<const HPDF_BYTE*>(bytes.data()),
                                        static_cast<HPDF_UINT>(bytes.size())));
}

std::optional<EmbeddedImage> PdfDocument::add_pixels(const Image& image) {
  return keep(HPDF_LoadRawImageFromMem(impl_->doc, image.rgb.data(), image.width, image.height,
                                       HPDF_CS_DEVICE_RGB, 8));
}

namespace {

// Plays one drawing operation onto a libharu page.
struct Player {
  HPDF_Page page;
  HPDF_Font regular;
  HPDF_Font bold;
  const std::vector<HPDF_Image>& images;
  std::function<HPDF_Font(const FontFile&)> unicode_font;
  // The font the last SelectFont chose; texts switch away from it only for their other runs.
  bool selected_bold = false;
  float selected_size = 0;

  void operator()(const op::SetFill& o) const { HPDF_Page_SetRGBFill(page, o.color.r, o.color.g, o.color.b); }
  void operator()(const op::SetStroke& o) const { HPDF_Page_SetRGBStroke(page, o.color.r, o.color.g, o.color.b); }
  void operator()(const op::SetLineWidth& o) const { HPDF_Page_SetLineWidth(page, o.width); }
  void operator()(const op::FillPolygon& o) const {
    HPDF_Page_MoveTo(page, o.points[0].x, o.points[0].y);
    for (size_t i = 1; i < o.points.size(); ++i) HPDF_Page_LineTo(page, o.points[i].x, o.points[i].y);
    HPDF_Page_ClosePath(page);
    HPDF_Page_Fill(page);
  }
  void operator()(const op::StrokeLine& o) const {
    HPDF_Page_MoveTo(page, o.from.x, o.from.y);
    HPDF_Page_LineTo(page, o.to.x, o.to.y);
    HPDF_Page_Stroke(page);
  }
  void operator()(const op::BeginText&) const { HPDF_Page_BeginText(page); }
  void operator()(const op::TextPosition& o) const { HPDF_Page_MoveTextPos(page, o.x, o.y); }
  void operator()(const op::SelectFont& o) {
    selected_bold = o.font == PdfFont::kHelveticaBold;
    selected_size = o.size;
    HPDF_Page_SetFontAndSize(page, selected_bold ? bold : regular, o.size);
  }
  void operator()(const op::ShowText& o) {
    HPDF_Font helvetica = selected_bold ? bold : regular;
    HPDF_Font current = helvetica;
    for (const TextRun& run : text_runs(o.text, selected_bold)) {
      HPDF_Font font = run.font ? unicode_font(*run.font) : helvetica;
      std::string bytes = run.bytes;
      if (!font) {  // the font file could not be loaded after all
        font = helvetica;
        bytes.assign(g_utf8_strlen(run.bytes.data(), static_cast<gssize>(run.bytes.size())), '?');
      }
      if (font != current) HPDF_Page_SetFontAndSize(page, font, selected_size);
      current = font;
      HPDF_Page_ShowText(page, bytes.c_str());
    }
    if (current != helvetica) HPDF_Page_SetFontAndSize(page, helvetica, selected_size);
  }
  void operator()(const op::EndText&) const { HPDF_Page_EndText(page); }
  void operator()(const op::DrawImage& o) const {
    if (o.image < images.size()) HPDF_Page_DrawImage(page, images[o.image], o.x, o.y, o.width, o.height);
  }
};

}  // namespace

void PdfDocument::add_page(float width, float height, const DrawOps& ops) {
  HPDF_Page page = HPDF_AddPage(impl_->doc);
  check("add a page");
  HPDF_Page_SetWidth(page, width);
  HPDF_Page_SetHeight(page, height);
  // libharu 2.3 has no setter for these boxes: they go into the page dictionary directly.
  const HPDF_Box box{0, 0, width, height};
  HPDF_Dict_Add(page, "CropBox", HPDF_Box_Array_New(page->mmgr, box));
  HPDF_Dict_Add(page, "TrimBox", HPDF_Box_Array_New(page->mmgr, box));
  Player player{page, impl_->regular, impl_->bold, impl_->images,
                [this](const FontFile& file) { return impl_->unicode_font(file); }};
  for (const DrawOp& o : ops) std::visit(player, o);
  check("draw a page");
}

std::string PdfDocument::serialize() {
  HPDF_SaveToStream(impl_->doc);
  check("serialise the document");
  std::string bytes(HPDF_GetStreamSize(impl_->doc), '\0');
  HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
  HPDF_ReadFromStream(impl_->doc, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size);
  bytes.resize(size);
  return bytes;
}

}  // namespace phorvex
