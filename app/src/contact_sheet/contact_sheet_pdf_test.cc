#include "app/src/contact_sheet/contact_sheet_pdf.h"

#include <cairo-pdf.h>
#include <glib.h>
#include <gmock/gmock.h>
#include <pango/pangocairo.h>

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <map>
#include <regex>
#include <set>

#include "app/platform/process_runner.h"
#include "app/src/contact_sheet/sheet_faces.h"
#include "app/src/images/image_decoder.h"
#include "app/src/images/jpeg_codec.h"
#include "app/src/images/png_codec.h"
#include "tests/test_images.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

using ::testing::HasSubstr;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

std::string run_tool(const std::string& program, const std::vector<std::string>& args) {
  ProcessOutput out = run_process(program, args);
  EXPECT_TRUE(out.success()) << program << ": " << out.stderr_bytes;
  return out.stdout_bytes;
}

// The document's text as MuPDF reads it.
std::string mutool_text(const std::filesystem::path& pdf) {
  return run_tool("mutool", {"draw", "-F", "txt", pdf.string()});
}

// The documents' texts as pdf.js reads them (tests/pdf/pdfjs_text.mjs, run by node once).
std::vector<std::string> pdfjs_texts(const std::vector<std::filesystem::path>& pdfs) {
  std::vector<std::string> args{std::string(PHORVEX_SOURCE_DIR) + "/tests/pdf/pdfjs_text.mjs"};
  for (const auto& pdf : pdfs) args.push_back(pdf.string());
  const std::string all = run_tool("node", args);
  std::vector<std::string> texts;
  for (size_t from = 0;;) {
    const size_t end = all.find('\x01', from);
    texts.push_back(all.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return texts;
}

std::string pdfjs_text(const std::filesystem::path& pdf) { return pdfjs_texts({pdf}).front(); }

// The document rewritten by qpdf with every stream uncompressed and each page's content stream
// after a "%% Contents for page N" comment.
std::string qdf_of(const std::filesystem::path& pdf) {
  const auto qdf = pdf.string() + ".qdf";
  run_process("qpdf", {"--qdf", "--object-streams=disable", pdf.string(), qdf});
  return read_file(qdf);
}

std::string page_content(const std::string& qdf, int page) {
  const std::string marker = "%% Contents for page " + std::to_string(page) + "\n";
  size_t start = qdf.find(marker);
  if (start == std::string::npos) return "";
  start = qdf.find("stream\n", start);
  return qdf.substr(start, qdf.find("endstream", start) - start);
}

// The numeric operands of every `op` in a content stream, in order.
std::vector<std::vector<double>> operands(const std::string& content, const std::string& op) {
  std::vector<std::vector<double>> found;
  std::regex re("((?:-?[0-9.]+ )+)" + op + "\\b");
  for (std::sregex_iterator it(content.begin(), content.end(), re), end; it != end; ++it) {
    std::vector<double> numbers;
    std::istringstream in((*it)[1].str());
    for (double v; in >> v;) numbers.push_back(v);
    found.push_back(numbers);
  }
  return found;
}

bool near(const std::vector<double>& actual, const std::vector<double>& expected) {
  if (actual.size() != expected.size()) return false;
  for (size_t i = 0; i < actual.size(); ++i) {
    if (std::abs(actual[i] - expected[i]) > 0.011) return false;
  }
  return true;
}

// The start of every text line that a content stream sets with Tm or Td, in the stream's own
// space.
std::vector<std::pair<double, double>> line_starts(const std::string& content) {
  std::vector<std::pair<double, double>> starts;
  std::vector<double> numbers;
  double m[6] = {1, 0, 0, 1, 0, 0};
  std::istringstream in(content);
  for (std::string token; in >> token;) {
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    if (end && *end == '\0' && end != token.c_str()) {
      numbers.push_back(v);
      continue;
    }
    if (token == "Tm" && numbers.size() >= 6) {
      std::copy(numbers.end() - 6, numbers.end(), m);
      starts.push_back({m[4], m[5]});
    } else if (token == "Td" && numbers.size() >= 2) {
      const double tx = numbers[numbers.size() - 2], ty = numbers.back();
      m[4] += tx * m[0] + ty * m[2];
      m[5] += tx * m[1] + ty * m[3];
      starts.push_back({m[4], m[5]});
    }
    numbers.clear();
  }
  return starts;
}

// Whether a text line starts with its baseline's left end at (x, y) in PDF page coordinates.
// The page's content runs in a space flipped to grow downwards.
bool has_text_at(const std::string& content, double height, double x, double y) {
  for (const auto& [sx, sy] : line_starts(content)) {
    if (near({sx, height - sy}, {x, y})) return true;
  }
  return false;
}

// Whether an image is drawn `width` × `height` points with its lower-left corner at (x, y):
// "width 0 0 -height x (page height - y)" in the flipped space.
bool has_image_at(const std::string& content, double page_height, std::vector<double> expected) {
  for (const auto& m : operands(content, "cm")) {
    if (m.size() == 6 && m[1] == 0 && m[2] == 0 && m[3] < 0 &&
        near({m[0], -m[3], m[4], page_height - m[5]}, expected)) {
      return true;
    }
  }
  return false;
}

// The faces embedded in the document, by their names without the subset tag (a face drawn from
// more than one copy is named once); every font of the document must be embedded.
std::set<std::string> embedded_faces(const std::filesystem::path& pdf) {
  const std::string fonts = run_tool("pdffonts", {pdf.string()});
  std::set<std::string> faces;
  long rows = 0;
  std::regex row("\n(?:[A-Z]{6}\\+)?([^ ]+) +.* (yes|no) +(yes|no) +(yes|no) +[0-9]+ +[0-9]+");
  for (std::sregex_iterator it(fonts.begin(), fonts.end(), row), end; it != end; ++it, ++rows) {
    EXPECT_EQ((*it)[2], "yes") << fonts;
    // The writer's own font for clusters drawn as one glyph (a Type 3 font) has no name.
    if ((*it)[1] != "[none]") faces.insert((*it)[1]);
  }
  EXPECT_EQ(std::count(fonts.begin(), fonts.end(), '\n'), 2 + rows) << fonts;
  return faces;
}

std::vector<ContactSheetPhotoInput> grid_photos(size_t n) {
  std::vector<ContactSheetPhotoInput> photos;
  for (size_t i = 0; i < n; ++i) {
    photos.push_back({static_cast<int64_t>(i + 1), {"IMG_" + std::to_string(i + 1) + ".jpg", "Jun 15, 2024"}, {}});
  }
  return photos;
}

const std::vector<std::string> kHeaders = {"Filename", "Date",  "Camera",   "Lens",   "Focal Length",
                                           "Exposure", "Place", "Keywords", "Credit", "Dimensions"};

std::vector<ContactSheetPhotoInput> table_photos(size_t n) {
  std::vector<ContactSheetPhotoInput> photos;
  for (size_t i = 0; i < n; ++i) {
    photos.push_back({static_cast<int64_t>(i + 1), {},
                      {"IMG_" + std::to_string(i + 1) + ".jpg", "Jun 15, 2024", "Canon EOS", "—",
                       "23 mm", "f/2 · 1/250 · ISO 200", "Paris", "—", "—", "480 × 320"}});
  }
  return photos;
}

const std::filesystem::path kReferences = std::filesystem::path(PHORVEX_SOURCE_DIR) / "tests/fixtures/contact_sheet";

class ContactSheetPdfTest : public ::testing::Test {
 protected:
  std::filesystem::path thumb(const std::string& name, uint32_t w, uint32_t h) {
    auto path = dir_ / name;
    write_file(path, encode_jpeg(testing::solid_image(w, h, testing::Rgb{200, 40, 40}), 75));
    return path;
  }
  uint64_t write(const std::vector<ContactSheetPhotoInput>& photos, bool table, bool landscape,
                 const ThumbnailMap& thumbs = {}, bool dark = false) {
    return write_contact_sheet_pdf(photos, table ? kHeaders : std::vector<std::string>{}, table,
                                   landscape, dark, thumbs, pdf_.string());
  }

  TempDir dir_;
  std::filesystem::path pdf_ = dir_ / "sheet.pdf";
};

TEST_F(ContactSheetPdfTest, OnePageHoldsItsCapacityAndOneMoreStartsPageTwoTopLeft) {
  struct Case {
    bool table, landscape;
    size_t capacity;
  } cases[] = {{false, false, 20}, {false, true, 15}, {true, false, 6}, {true, true, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.table) + " " + std::to_string(c.landscape));
    auto photos = c.table ? table_photos(c.capacity) : grid_photos(c.capacity);
    EXPECT_EQ(write(photos, c.table, c.landscape), 1u);
    photos = c.table ? table_photos(c.capacity + 1) : grid_photos(c.capacity + 1);
    EXPECT_EQ(write(photos, c.table, c.landscape), 2u);
    const std::string page2 = run_tool("pdftotext", {"-f", "2", "-l", "2", "-layout", pdf_.string(), "-"});
    EXPECT_THAT(page2, HasSubstr("Page 2 of 2"));
    EXPECT_THAT(page2, HasSubstr("IMG_" + std::to_string(c.capacity + 1) + ".jpg"));
    EXPECT_THAT(page2, ::testing::Not(HasSubstr("IMG_1.jpg")));
    // The last photo's placeholder lies in the first cell or row of page 2.
    const float height = c.landscape ? 612 : 792;
    const std::string content = page_content(qdf_of(pdf_), 2);
    if (c.table) {
      EXPECT_TRUE(has_text_at(content, height, 67, height - 62 - 104 + 49)) << content;
    } else {
      EXPECT_TRUE(has_text_at(content, height, 36, height - 62 - (c.landscape ? 106.08 : 99.45) - 9))
          << content;
    }
  }
}

TEST_F(ContactSheetPdfTest, NoPhotosGiveOneHeaderPage) {
  EXPECT_EQ(write({}, false, false), 1u);
  const std::string text = run_tool("pdftotext", {pdf_.string(), "-"});
  EXPECT_THAT(text, HasSubstr("Phorvex Contact Sheet"));
  EXPECT_THAT(text, HasSubstr("Page 1 of 1"));
  EXPECT_EQ(operands(page_content(qdf_of(pdf_), 1), "Do").size(), 0u);
}

TEST_F(ContactSheetPdfTest, PagesCarryTheirBoxesFontsAndTitle) {
  for (bool landscape : {false, true}) {
    write(table_photos(1), true, landscape);
    const std::string info = run_tool("pdfinfo", {"-box", pdf_.string()});
    EXPECT_THAT(info, HasSubstr(landscape ? "792 x 612 pts" : "612 x 792 pts"));
    EXPECT_THAT(info, HasSubstr("Title:           Phorvex Contact Table"));
    // The page gives its media box; its crop and trim boxes are that box by PDF's defaults.
    const std::string box = landscape ? " +0.00 +0.00 +792.00 +612.00" : " +0.00 +0.00 +612.00 +792.00";
    for (const char* name : {"MediaBox", "CropBox", "TrimBox"}) {
      EXPECT_THAT(info, ::testing::ContainsRegex(std::string(name) + ":" + box)) << info;
    }
  }
  const std::string text = run_tool("pdftotext", {"-layout", pdf_.string(), "-"});
  EXPECT_THAT(text, ::testing::ContainsRegex("Focal Length +23 mm"));
  EXPECT_THAT(text, ::testing::ContainsRegex("Exposure +f/2 · 1/250 · ISO 200"));
  EXPECT_THAT(text, ::testing::ContainsRegex("Dimensions +480 × 320"));
  // Noto Sans, the face the sheet names for Latin text, regular and bold, embedded as subsets,
  // whatever other faces the machine has.
  const std::string fonts = run_tool("pdffonts", {pdf_.string()});
  EXPECT_THAT(fonts, ::testing::ContainsRegex("\\+NotoSans-Bold +(CID )?TrueType .* yes +yes +yes"));
  EXPECT_THAT(fonts, ::testing::ContainsRegex("\\+NotoSans-Regular +(CID )?TrueType .* yes +yes +yes"));
  EXPECT_EQ(embedded_faces(pdf_), (std::set<std::string>{"NotoSans-Regular", "NotoSans-Bold"}));
}

TEST_F(ContactSheetPdfTest, ThumbnailsGoInOnePerDrawingAndJpegsUnchanged) {
  auto jpeg = thumb("1.jpg", 480, 320);
  auto png = dir_ / "2.png";
  write_file(png, encode_png(testing::solid_image(200, 300, testing::Rgb{10, 200, 10})));
  auto junk = dir_ / "3.jpg";
  write_file(junk, "not an image at all");
  ThumbnailMap thumbs{{1, jpeg.string()}, {2, png.string()}, {3, junk.string()},
                      {4, (dir_ / "missing.jpg").string()}};
  auto photos = grid_photos(4);
  photos.push_back(photos[0]);  // the same photo twice is embedded twice
  write(photos, false, false, thumbs);

  const std::string list = run_tool("pdfimages", {"-list", pdf_.string()});
  EXPECT_THAT(list, ::testing::ContainsRegex("480 +320 +rgb +3 +8 +jpeg"));
  EXPECT_THAT(list, ::testing::ContainsRegex("200 +300 +rgb +3 +8 +image"));
  const auto lines = std::count(list.begin(), list.end(), '\n');
  EXPECT_EQ(lines, 2 + 3) << list;  // two heading lines, three drawn thumbnails

  run_tool("pdfimages", {"-j", pdf_.string(), (dir_ / "out").string()});
  EXPECT_EQ(read_file(dir_ / "out-000.jpg"), read_file(jpeg));
  EXPECT_EQ(read_file(dir_ / "out-002.jpg"), read_file(jpeg));
  const std::string text = run_tool("pdftotext", {pdf_.string(), "-"});
  EXPECT_EQ(std::count(text.begin(), text.end(), 'N'), 2) << text;  // two "No preview" boxes
}

TEST_F(ContactSheetPdfTest, TextsRoundTripWithTheirPunctuation) {
  std::vector<ContactSheetPhotoInput> photos = {
      {1, {"Café — 1/250 · 480 × 320 …", "写真.jpg"}, {}}};
  write(photos, false, false);
  const std::string text = run_tool("pdftotext", {pdf_.string(), "-"});
  EXPECT_THAT(text, HasSubstr("Café — 1/250 · 480 × 320 …"));
  EXPECT_THAT(text, HasSubstr("写真.jpg"));
  EXPECT_THAT(text, HasSubstr("No preview"));

  // A character that no installed font has (private use) is an empty box, and stays in the text.
  photos[0].caption_lines = {"x\U000F3FBD\U000F3FBD y", "\U000F3FBD"};
  write(photos, false, false);
  EXPECT_THAT(run_tool("pdftotext", {pdf_.string(), "-"}), HasSubstr("\U000F3FBD\U000F3FBD"));
  EXPECT_THAT(mutool_text(pdf_), HasSubstr("x\U000F3FBD\U000F3FBD y"));
  EXPECT_THAT(pdfjs_text(pdf_), HasSubstr("x\U000F3FBD\U000F3FBD y"));
  // The boxes stand right of the "x" on the first caption line (baseline 170.45 points from the
  // top of the page); 300 dpi.
  run_tool("pdftoppm", {"-r", "300", "-x", std::to_string(int(40 * 300 / 72.0)), "-y",
                        std::to_string(int(164 * 300 / 72.0)), "-W", "60", "-H", "30", "-png",
                        "-singlefile", pdf_.string(), (dir_ / "boxes").string()});
  const Image boxes = decode_image(read_file(dir_ / "boxes.png"));
  int dark = 0;
  for (uint8_t v : boxes.rgb) dark += v < 128;
  EXPECT_GT(dark, 3 * 40);

  // Bytes that are not UTF-8 print as replacement characters and fail nothing.
  photos[0].caption_lines = {"Caf\xE9 \xFF!", "ok"};
  EXPECT_EQ(write(photos, false, false), 1u);
  EXPECT_THAT(run_tool("pdftotext", {pdf_.string(), "-"}), HasSubstr("Caf\uFFFD \uFFFD!"));
}

// pdftotext's words with their left edges, top to bottom and left to right as it lists them.
struct Word {
  double x = 0;
  double y = 0;
  std::string text;
};

std::vector<Word> words_of(const std::filesystem::path& pdf) {
  const std::string html = run_tool("pdftotext", {"-bbox", pdf.string(), "-"});
  std::vector<Word> words;
  std::regex re("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
  for (std::sregex_iterator it(html.begin(), html.end(), re), end; it != end; ++it) {
    words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
  }
  return words;
}

// A text as the readers are compared on it: composed, without white space (each reader spaces
// words its own way), without the direction marks readers put around right-to-left runs and
// without invisible joiners and variation selectors.
std::string comparable(const std::string& text) {
  std::string bare = std::regex_replace(
      text, std::regex("\\s|\u200C|\u200D|\u200E|\u200F|\u202A|\u202B|\u202C|\u202D|\u202E|"
                       "\u2066|\u2067|\u2068|\u2069|\uFE0E|\uFE0F"),
      "");
  gchar* nfc = g_utf8_normalize(bare.c_str(), -1, G_NORMALIZE_NFC);
  std::string out(nfc ? nfc : "");
  g_free(nfc);
  return out;
}

// A text as the readers are compared on it with its word spaces: as comparable(), but each run of
// white space between words kept as one space.
std::string spaced(const std::string& text) {
  std::string out;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    const std::string bare = comparable(word);
    if (bare.empty()) continue;
    if (!out.empty()) out += ' ';
    out += bare;
  }
  return out;
}

// How right a reader reads `expected` in `text`: 2 with its word spaces, 1 with its characters in
// order but words run together or split, 0 not at all.
int how_right(const std::string& text, const std::string& expected) {
  if (spaced(text).find(spaced(expected)) != std::string::npos) return 2;
  if (comparable(text).find(comparable(expected)) != std::string::npos) return 1;
  return 0;
}

// The texts, each on its own line, laid out and drawn by Pango alone on a PDF of their own, in
// the faces and languages of the sheet: what readers make of Pango's own drawing.
void write_pango_pdf(const std::vector<std::string>& texts, const std::filesystem::path& path) {
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 612, 792);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family_static(description, sheet_families());
  pango_font_description_set_absolute_size(description, 7 * PANGO_SCALE);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  pango_layout_set_auto_dir(layout, TRUE);
  double y = 40;
  for (const std::string& text : texts) {
    pango_layout_set_text(layout, text.c_str(), -1);
    PangoAttrList* languages = script_language_attributes(text);
    pango_layout_set_attributes(layout, languages);
    pango_attr_list_unref(languages);
    cairo_move_to(cr, 36, y);
    pango_cairo_show_layout(cr, layout);
    y += 20;
  }
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
}

// What a shaper draws when a font lacks what a text needs: the dotted circle that stands in for
// the missing base of a sign (a glyph that the fonts' character maps give as U+25CC), and the
// empty glyph .notdef (glyph 0 of a subset) in the page's text. Empty when the uncompressed
// document draws neither.
std::string stand_in_glyphs(const std::string& qdf) {
  std::string found;
  if (std::regex_search(qdf, std::regex("<[0-9a-fA-F]{4}> <25[cC][cC]>"))) found += "dotted circle; ";
  const std::string content = page_content(qdf, 1);
  std::regex hex("(/ActualText )?<([0-9a-fA-F]+)>");
  for (std::sregex_iterator it(content.begin(), content.end(), hex), end; it != end; ++it) {
    const std::string digits = (*it)[2];
    if ((*it)[1].matched || digits.size() % 4 != 0) continue;
    for (size_t i = 0; i < digits.size(); i += 4) {
      if (digits.compare(i, 4, "0000") == 0) found += ".notdef in <" + digits + ">; ";
    }
  }
  return found;
}

// The baselines of the text that a content stream places near `y` (PDF page coordinates), from
// its text matrices.
std::vector<double> starts_near(const std::string& content, double height, double y) {
  std::vector<double> found;
  for (const auto& [sx, sy] : line_starts(content)) {
    if (std::abs(height - sy - y) < 4) found.push_back(height - sy);
  }
  return found;
}

// Whether a text has combining marks (vowel signs, points, accents apart from their letters).
bool has_marks(const std::string& text) {
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
    if (g_unichar_ismark(g_utf8_get_char(p))) return true;
  }
  return false;
}

struct ScriptCase {
  const char* script;
  std::string text;  // NFC; what pdftotext must give back
  std::set<std::string> faces;  // the faces drawing it, besides Noto Sans regular and bold
  bool right_to_left = false;
  bool decomposed = false;  // handed to the sheet in NFD
  // Its grapheme clusters, for the texts whose cuts are checked.
  std::vector<std::string> clusters = {};
  // What readers give back when it is not the text: emoji are pictures, without text.
  std::string reads = "";
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.script; }

const ScriptCase kScripts[] = {
    {"Tamil", "புகைப்படம்", {"NotoSansTamil-Regular"}, false, false, {"பு", "கை", "ப்", "ப", "ட", "ம்", " "}},
    {"Devanagari conjuncts", "क्षत्रिय दिल्ली में", {"NotoSansDevanagari-Regular"}, false, false,
     {"क्ष", "त्रि", "य", " ", "दि", "ल्ली", " ", "में", " ", "क्षि", "स्त्री"}},
    {"Bengali conjuncts", "ক্ষমা স্ত্রী", {"NotoSansBengali-Regular"}, false, false,
     {"ক্ষ", "মা", " ", "স্ত্রী", " ", "ক্ষি", "ন্দ্র"}},
    {"Khmer", "ភ្នំពេញ ស្ត្រី", {"NotoSansKhmer-Regular"}, false, false,
     {"ភ្នំ", "ពេ", "ញ", " ", "ស្ត្រី", " ", "ក្ក", "ខ្មែ", "រ"}},
    {"Myanmar", "မြန်မာ ရန်ကုန်", {"NotoSansMyanmar-Regular"}, false, false,
     {"မြ", "န်", "မ", "ာ", " ", "ရ", "န်", "ကု", "န်", " ", "မ္ဘ", "င်္ဂ"}},
    {"Lao", "ວຽງຈັນ ປະເທດລາວ", {"NotoSansLao-Regular"}, false, false,
     {"ວ", "ຽ", "ງ", "ຈັ", "ນ", " ", "ປ", "ະ", "ເ", "ທ", "ດ", "ລ", "າ", "ວ", " "}},
    {"Persian", "تهران، ایران", {"NotoSansArabic-Regular"}, true},
    {"Bengali", "বাংলাদেশ ঢাকা", {"NotoSansBengali-Regular"}, false, false,
     {"বাং", "লা", "দে", "শ", " ", "ঢা", "কা", " "}},
    {"Hindi", "भारत की राजधानी", {"NotoSansDevanagari-Regular"}, false, false,
     {"भा", "र", "त", " ", "की", " ", "रा", "ज", "धा", "नी", " "}},
    {"Thai", "ภูเก็ต ประเทศไทย", {"NotoSansThai-Regular"}, false, false,
     {"ภู", "เ", "ก็", "ต", " ", "ป", "ร", "ะ", "เ", "ท", "ศ", "ไ", "ท", "ย", " "}},
    {"Thai beach", "ภาพถ่ายทะเลที่ภูเก็ต", {"NotoSansThai-Regular"}},
    {"Myanmar city", "ရန်ကုန်မြို့", {"NotoSansMyanmar-Regular"}},
    {"Sinhala", "ශ්‍රී ලංකාව කොළඹ", {"NotoSansSinhala-Regular"}, false, false,
     {"ශ්‍", "රී", " ", "ලං", "කා", "ව", " ", "කො", "ළ", "ඹ", " ", "කේ", "තෝ", "පෞ"}},
    {"Sinhala vowels in two parts", "ගේ ගෝල් පොත් කෞතුක", {"NotoSansSinhala-Regular"}},
    {"Tamil vowels in two parts", "கொழும்பு கோவை கௌதம்", {"NotoSansTamil-Regular"}},
    {"Malayalam vowels in two parts", "കൊച്ചി കോട്ടയം", {"NotoSansMalayalam-Regular"}},
    {"Arabic with marks", "مُحَمَّد", {"NotoSansArabic-Regular"}, true, false, {"مُ", "حَ", "مَّ", "د"}},
    {"Hebrew with marks", "שָׁלוֹם", {"NotoSansHebrew-Regular"}, true, false, {"שָׁ", "ל", "וֹ", "ם", " "}},
    {"Hebrew with niqqud", "יְרוּשָׁלַיִם", {"NotoSansHebrew-Regular"}, true},
    {"Vietnamese in NFD", "Hội Ộ ặ", {}, false, true, {"H", "ộ", "i", " ", "Ộ", " ", "ặ", " "}},
    {"Korean", "서울특별시 종로구", {"NotoSansCJKsc-Regular"}, false, false,
     {"서", "울", "특", "별", "시", " ", "종", "로", "구", " "}},
    {"Emoji sequences", "👨‍👩‍👧 👍🏽 🇫🇷 1️⃣ ok", {}, false, false,
     {"👨‍👩‍👧", " ", "👍🏽", " ", "🇫🇷", " ", "1️⃣", " ", "👩🏽‍💻", "🏳️‍🌈"}, "ok"},
    {"Marks", "\u01F8\u0303\u1EA1\u0301\u0308 \u1EB7", {}, false, false,
     {"\u01F8\u0303", "\u1EA1\u0301\u0308", " ", "\u1EB7", "\u1EBD\u0304\u0301"}},
    {"Vietnamese", "Thành phố Hồ Chí Minh, Huế", {}},
    {"Arabic", "القاهرة، مصر", {"NotoSansArabic-Regular"}, true},
    {"Hebrew", "ירושלים, ישראל", {"NotoSansHebrew-Regular"}, true},
    {"Chinese", "广东省", {"NotoSansCJKsc-Regular"}},
    {"Japanese", "東京都, 日本のカメラ", {"NotoSansCJKsc-Regular"}},
    {"Greek", "Αθήνα · Ακρόπολη", {}},
    {"Cyrillic", "Москва, Красная площадь", {}},
};

std::string decomposed(const std::string& text) {
  gchar* nfd = g_utf8_normalize(text.c_str(), -1, G_NORMALIZE_NFD);
  std::string out(nfd);
  g_free(nfd);
  return out;
}

// The clusters of a long text made of a case's clusters, from the `first` one on: forty-one of them.
std::vector<std::string> long_text(const ScriptCase& c, size_t first) {
  std::vector<std::string> out;
  for (size_t i = first; out.size() < 41; ++i) out.push_back(c.clusters[i % c.clusters.size()]);
  return out;
}

std::string joined(const std::vector<std::string>& clusters, size_t n) {
  std::string out;
  for (size_t i = 0; i < n && i < clusters.size(); ++i) out += clusters[i];
  return out;
}

std::string trimmed(const std::string& text) {
  return std::regex_replace(text, std::regex("^\\s+|\\s+$"), "");
}

// The characters of a text as the readers are compared on it.
std::set<gunichar> characters(const std::string& text) {
  std::set<gunichar> out;
  const std::string bare = comparable(text);
  for (const char* p = bare.c_str(); *p; p = g_utf8_next_char(p)) out.insert(g_utf8_get_char(p));
  return out;
}

// Every text a sheet of these photos shows, one after the other.
std::string page_texts(const std::vector<ContactSheetPhotoInput>& photos, bool table) {
  std::string out = "Phorvex Contact Sheet Table Page 1 of No preview";
  for (const auto& photo : photos) {
    for (const auto& text : table ? photo.columns : photo.caption_lines) out += text;
  }
  if (table) {
    for (const auto& header : kHeaders) out += header;
  }
  return out;
}

// One script per test, so that each stays short on a busy machine.
class ScriptSheetTest : public ContactSheetPdfTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptSheetTest, IsDrawnWholeFromItsOwnFacesAndComesBackInOrder) {
  const ScriptCase& c = GetParam();
  const auto pango = dir_ / "pango.pdf";
  SCOPED_TRACE(std::string(c.script) + ": " + c.text);
  const std::string given = c.decomposed ? decomposed(c.text) : c.text;
  const std::string reads = c.reads.empty() ? c.text : c.reads;
  // What each reader makes of Pango's own drawing of the text, beside the other texts of a
  // sheet (readers order the words of a line by the direction of the page's text).
  write_pango_pdf({"Phorvex Contact Sheet", "Page 1 of 1", "No preview", "IMG_1.jpg", given}, pango);
  // The sheets, grid and table, light and dark; pdf.js reads them all in one run.
  std::vector<std::filesystem::path> sheets{pango};
  for (bool table : {false, true}) {
    for (bool dark : {false, true}) {
      auto photos = table ? table_photos(1) : grid_photos(1);
      (table ? photos[0].columns[6] : photos[0].caption_lines[1]) = given;
      sheets.push_back(dir_ / ("sheet-" + std::to_string(table) + std::to_string(dark) + ".pdf"));
      write_contact_sheet_pdf(photos, table ? kHeaders : std::vector<std::string>{}, table, false, dark, {},
                              sheets.back().string());
    }
  }
  const std::vector<std::string> pdfjs = pdfjs_texts(sheets);
  ASSERT_EQ(pdfjs.size(), sheets.size());
  const std::map<std::string, int> pango_reads = {
      {"pdftotext", how_right(run_tool("pdftotext", {pango.string(), "-"}), reads)},
      {"mutool", how_right(mutool_text(pango), reads)},
      {"pdf.js", how_right(pdfjs[0], reads)},
  };
  size_t sheet = 0;
  for (bool table : {false, true}) {
    for (bool dark : {false, true}) {
      SCOPED_TRACE(std::string(table ? "table cell" : "grid caption") + (dark ? ", dark" : ", light"));
      auto photos = table ? table_photos(1) : grid_photos(1);
      (table ? photos[0].columns[6] : photos[0].caption_lines[1]) = given;
      const std::filesystem::path& pdf = sheets[++sheet];

      // Every reader gives it back in the order it was written (composed, or in parts that
      // compose to it), with its word spaces, at least as well as it does for Pango's own
      // drawing of it, and MuPDF always;
      // none gives back a character that the sheet doesn't hold (no stand-ins, no direction
      // marks).
      const std::set<gunichar> held = characters(page_texts(photos, table));
      const std::map<std::string, std::string> texts = {
          {"pdftotext", run_tool("pdftotext", {pdf.string(), "-"})},
          {"mutool", mutool_text(pdf)},
          {"pdf.js", pdfjs[sheet]},
      };
      for (const auto& [reader, text] : texts) {
        const int pango_right = std::max(pango_reads.at(reader), reader == "mutool" ? 1 : 0);
        EXPECT_GE(how_right(text, reads), pango_right) << reader << " read:\n" << text;
        for (gunichar ch : characters(text)) {
          EXPECT_TRUE(held.count(ch)) << reader << " read U+" << std::hex << ch << " in:\n" << text;
        }
        if (reader != "pdftotext") {
          EXPECT_THAT(text, ::testing::Not(::testing::ContainsRegex("\u200E|\u200F"))) << reader;
        }
      }
      if (dark) continue;
      // Drawn by the faces the sheet names for its script, every glyph from a face that has it.
      std::set<std::string> faces = c.faces;
      faces.insert({"NotoSans-Regular", "NotoSans-Bold"});
      EXPECT_EQ(embedded_faces(pdf), faces);
      const std::string qdf = qdf_of(pdf);
      EXPECT_EQ(stand_in_glyphs(qdf), "");
      // The line starts where the layout puts it, and every run of it, whatever its face, stands
      // on that baseline: the second caption line of the first cell, or the Place value in the
      // table's right column.
      // Nothing of it starts left of where the layout puts the line.
      const std::string content = page_content(qdf, 1);
      const double x = table ? 426 : 36, y = table ? 730 - 29.9 - 13 : 792 - 62 - 99.45 - 19;
      std::vector<double> xs;
      for (const auto& [sx, sy] : line_starts(content)) {
        if (std::abs(792 - sy - y) < 4 && sx > x - 30) xs.push_back(sx);  // not the table's labels
      }
      ASSERT_FALSE(xs.empty()) << content;
      EXPECT_GE(*std::min_element(xs.begin(), xs.end()), x - 0.011) << content;
      const bool marks = has_marks(c.text);
      for (double b : starts_near(content, 792, y)) {
        if (!marks) {
          EXPECT_NEAR(b, y, 0.011) << content;  // only marks lie above or below it
        }
      }
    }
  }
  if (c.clusters.empty()) return;

  // Cut at every length from 25 to 40, the text keeps whole clusters and ends in an ellipsis.
  const std::vector<std::string> text = long_text(c, 0);
  for (int limit = 25; limit <= 40; ++limit) {
    const float width = (static_cast<float>(limit) + 0.5f) * 7 * 0.6f;
    EXPECT_EQ(fit_text(c.decomposed ? decomposed(joined(text, 41)) : joined(text, 41), width, 7),
              joined(text, static_cast<size_t>(limit) - 1) + "…")
        << limit;
  }
  if (!c.reads.empty()) return;  // pictures: nothing to read back
  // On the sheet the cut falls, by count or by the width drawn, between two clusters, wherever
  // the caption starts in the text, and the ellipsis stands right beside the text kept.
  std::vector<ContactSheetPhotoInput> photos;
  for (size_t first = 0; first < 8; ++first) {
    const std::string caption = joined(long_text(c, first), 40);
    photos.push_back({static_cast<int64_t>(first + 1), {c.decomposed ? decomposed(caption) : caption}, {}});
  }
  write(photos, false, false);
  std::string lines = mutool_text(pdf_);
  std::vector<std::string> shown;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    if (line.find("…") != std::string::npos) shown.push_back(trimmed(line));
  }
  ASSERT_EQ(shown.size(), 8u) << lines;
  const std::string ellipsis = "…";
  for (const std::string& line : shown) {
    const bool at_end = line.size() > ellipsis.size() && line.compare(line.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0;
    const bool at_start = line.rfind(ellipsis, 0) == 0;
    ASSERT_TRUE(at_end || at_start) << line;
    const std::string kept = at_end ? line.substr(0, line.size() - ellipsis.size()) : line.substr(ellipsis.size());
    bool whole = false;
    for (size_t first = 0; first < 8 && !whole; ++first) {
      const std::vector<std::string> caption = long_text(c, first);
      for (size_t n = 1; n < 30 && !whole; ++n) whole = comparable(kept) == comparable(joined(caption, n));
    }
    EXPECT_TRUE(whole) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryScript, ScriptSheetTest, ::testing::ValuesIn(kScripts),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) {
                           std::string name = info.param.script;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST_F(ContactSheetPdfTest, LineBreaksTabsAndControlCharactersAreDrawnAsSpaces) {
  auto photos = table_photos(1);
  photos[0].columns[8] = "© 2024 Ana All rights reserved";
  write(photos, true, false);
  const std::string spaced = page_content(qdf_of(pdf_), 1);
  for (const char* credit : {"© 2024 Ana\nAll rights reserved", "© 2024 Ana\r\nAll rights reserved",
                             "© 2024 Ana\tAll rights reserved", "© 2024 Ana\u2028All rights reserved",
                             "© 2024 Ana\x1b" "All rights reserved", "© 2024 Ana\aAll rights reserved",
                             "© 2024 Ana\x7f" "All rights reserved", "© 2024 Ana\u009b" "All rights reserved"}) {
    photos[0].columns[8] = credit;
    write(photos, true, false);
    // Drawn exactly as with a space: no box, nothing else.
    const std::string qdf = qdf_of(pdf_);
    EXPECT_EQ(page_content(qdf, 1), spaced) << credit;
    EXPECT_EQ(stand_in_glyphs(qdf), "");
    // Cut to the value's width, it reads back with the space.
    EXPECT_THAT(run_tool("pdftotext", {pdf_.string(), "-"}), HasSubstr("© 2024 Ana All rights reserv…"));
  }
}

TEST_F(ContactSheetPdfTest, NoncharactersPrintAsReplacementCharacters) {
  // Captions and columns alike; a noncharacter once stopped the whole sheet.
  std::vector<ContactSheetPhotoInput> photos = {
      {1, {"Sea\uFFFEside\x1b" "at dawn", "\uFDD0x\uFDEF\U0010FFFF\U0001FFFE.jpg"}, {}}};
  EXPECT_EQ(write(photos, false, false), 1u);
  std::string text = run_tool("pdftotext", {pdf_.string(), "-"});
  EXPECT_THAT(text, HasSubstr("Sea\uFFFDside at dawn"));
  EXPECT_THAT(text, HasSubstr("\uFFFDx\uFFFD\uFFFD\uFFFD.jpg"));
  EXPECT_THAT(mutool_text(pdf_), HasSubstr("Sea\uFFFDside at dawn"));

  auto rows = table_photos(1);
  rows[0].columns[6] = "Pa\uFFFFris\x1b";
  EXPECT_EQ(write(rows, true, false), 1u);
  EXPECT_THAT(run_tool("pdftotext", {pdf_.string(), "-"}), HasSubstr("Pa\uFFFDris"));
}

TEST_F(ContactSheetPdfTest, WideCharactersAreCutToTheWidthTheyTakeOnThePage) {
  // Thirty characters pass the estimate for a 127.5-point cell at 7 points, but thirty CJK
  // characters take 210 points: the caption is cut again, by its drawn width, and keeps out of
  // the next cell. A Latin caption as long is left alone.
  std::string wide;
  for (int i = 0; i < 30; ++i) wide += "東";
  auto photos = grid_photos(3);
  photos[0].caption_lines[0] = wide;
  photos[1].caption_lines[0] = "IMG_0001_with_a_long_name.jpg";
  // Thirty conjuncts pass the estimate too, and are cut by their width after a whole one.
  std::string conjuncts;
  for (int i = 0; i < 30; ++i) conjuncts += "क्षि";
  photos[2].caption_lines[0] = conjuncts;
  write(photos, false, false);
  EXPECT_THAT(mutool_text(pdf_), ::testing::ContainsRegex("\n(क्षि)+…\n"));
  std::vector<Word> words = words_of(pdf_);
  auto cjk = std::find_if(words.begin(), words.end(), [](const Word& w) { return w.text.rfind("東", 0) == 0; });
  ASSERT_NE(cjk, words.end());
  EXPECT_THAT(cjk->text, ::testing::EndsWith("…"));
  const glong shown = g_utf8_strlen(cjk->text.c_str(), -1);
  EXPECT_GT(shown, 10);
  EXPECT_LT(shown, 20);
  const std::string html = run_tool("pdftotext", {"-bbox", pdf_.string(), "-"});
  std::smatch m;
  ASSERT_TRUE(std::regex_search(html, m, std::regex("xMax=\"([0-9.]+)\"[^>]*>東")));
  EXPECT_LE(std::stod(m[1]), 36 + 127.5 + 0.01);
  EXPECT_THAT(run_tool("pdftotext", {pdf_.string(), "-"}), HasSubstr("IMG_0001_with_a_long_name.jpg"));
}

TEST_F(ContactSheetPdfTest, EmojiPrintInColourAndAddNoTextOfTheirOwn) {
  auto photos = table_photos(1);
  photos[0].columns[7] = "📍 Paris 🌅, 👍🏽";
  write(photos, true, false);
  // The pictures of the emoji (with their transparency masks) are the only images of a sheet
  // without thumbnails.
  const std::string list = run_tool("pdfimages", {"-list", pdf_.string()});
  std::regex image(" image +[0-9]+ +[0-9]+ +rgb +3 +8 "), mask(" smask +[0-9]+ +[0-9]+ +gray +1 +8 ");
  EXPECT_EQ(std::distance(std::sregex_iterator(list.begin(), list.end(), image), std::sregex_iterator()), 3) << list;
  EXPECT_EQ(std::distance(std::sregex_iterator(list.begin(), list.end(), mask), std::sregex_iterator()), 3) << list;
  // Pictures carry no text: the value reads back without them, and nothing stands in for them.
  EXPECT_THAT(run_tool("pdftotext", {"-layout", pdf_.string(), "-"}), ::testing::ContainsRegex("Keywords +Paris +,"));
  const std::set<gunichar> held = characters(page_texts(photos, true));
  for (const std::string& text : {run_tool("pdftotext", {pdf_.string(), "-"}), mutool_text(pdf_), pdfjs_text(pdf_)}) {
    for (gunichar ch : characters(text)) EXPECT_TRUE(held.count(ch)) << "U+" << std::hex << ch << " in:\n" << text;
  }

  // In colour on the rendered page: the pin is red. The value's baseline lies 117.9 points from
  // the top of the page; 288 dpi is 4 pixels a point.
  run_tool("pdftoppm", {"-r", "288", "-x", "1704", "-y", "432", "-W", "240", "-H", "60", "-png",
                        "-singlefile", pdf_.string(), (dir_ / "emoji").string()});
  Image crop = decode_image(read_file(dir_ / "emoji.png"));
  int reddish = 0;
  for (uint32_t y = 0; y < crop.height; ++y) {
    for (uint32_t x = 0; x < crop.width; ++x) {
      const uint8_t* p = crop.pixel(x, y);
      if (p[0] > 150 && p[1] < 90 && p[2] < 90) ++reddish;
    }
  }
  EXPECT_GT(reddish, 20);
}

// The rendered caption matches the picture kept with the fixtures (drawn in Noto Sans and Noto
// Sans Arabic, the faces the sheet names, and looked at once: every accent in place; the Arabic
// letters joined and read from the right) within a small tolerance: a few anti-aliased edges may
// differ between renderer versions, no letter or mark may.
void expect_looks_like(const Image& actual, const std::filesystem::path& reference) {
  const Image expected = decode_image(read_file(reference));
  ASSERT_EQ(actual.size(), expected.size()) << reference;
  uint64_t total = 0;
  size_t far = 0;
  for (size_t i = 0; i < actual.rgb.size(); ++i) {
    const int d = std::abs(int(actual.rgb[i]) - int(expected.rgb[i]));
    total += d;
    if (d > 96) ++far;
  }
  EXPECT_LT(double(total) / actual.rgb.size(), 3.0) << reference;
  EXPECT_LT(double(far) / actual.rgb.size(), 0.01) << reference;
}

TEST_F(ContactSheetPdfTest, VietnameseAndArabicCaptionsLookAsTheyShould) {
  // Typed with every accent apart from its letter (NFD), the captions look the same.
  for (bool apart : {false, true}) {
    SCOPED_TRACE(apart ? "decomposed" : "composed");
    auto photos = grid_photos(2);
    photos[0].caption_lines[0] = "Thành phố Hồ Chí Minh, Huế";
    photos[1].caption_lines[0] = "القاهرة، مصر";
    if (apart) {
      for (auto& photo : photos) photo.caption_lines[0] = decomposed(photo.caption_lines[0]);
    }
    write(photos, false, false);
    // Each first caption line at 300 dpi: from 4 points left of its cell (a final letter of
    // Arabic may reach left of where the line starts) across the cell, from 8.25 points above its
    // baseline (170.45 points from the top of the page) to 3.75 below.
    const double scale = 300.0 / 72;
    for (int cell : {0, 1}) {
      const std::string name = cell == 0 ? "vietnamese_caption" : "arabic_caption";
      const int x = static_cast<int>((32 + cell * 137.5) * scale), y = static_cast<int>(162.2 * scale);
      run_tool("pdftoppm", {"-r", "300", "-x", std::to_string(x), "-y", std::to_string(y), "-W",
                            std::to_string(static_cast<int>(131.5 * scale)), "-H",
                            std::to_string(static_cast<int>(12 * scale)), "-png", "-singlefile",
                            pdf_.string(), (dir_ / name).string()});
      const auto png = dir_ / (name + ".png");
      expect_looks_like(decode_image(read_file(png)), kReferences / (name + ".png"));
    }
  }
}

TEST_F(ContactSheetPdfTest, LayoutNumbers) {
  auto wide = thumb("wide.jpg", 480, 320);
  // Table, portrait: the wide thumbnail in row 1's 92-point box, the first baseline 29.9 under
  // the row's top, the second row on the stripe.
  write(table_photos(2), true, false, {{1, wide.string()}});
  std::string content = page_content(qdf_of(pdf_), 1);
  EXPECT_TRUE(has_image_at(content, 792, {92, 61.33, 42, 647.33})) << content;
  EXPECT_TRUE(has_text_at(content, 792, 140, 730 - 29.9));
  EXPECT_TRUE(has_text_at(content, 792, 200, 730 - 29.9));
  EXPECT_TRUE(has_text_at(content, 792, 366, 730 - 29.9));
  EXPECT_TRUE(has_text_at(content, 792, 426, 730 - 29.9 - 4 * 13));
  EXPECT_TRUE(has_text_at(content, 792, 67, 730 - 208 + 49));  // row 2's "No preview"

  // Grid, portrait: cell k = 5 (row 1, column 1) and its two caption lines.
  write(grid_photos(6), false, false, {{6, wide.string()}});
  content = page_content(qdf_of(pdf_), 1);
  EXPECT_TRUE(has_text_at(content, 792, 173.5, 492.1));
  EXPECT_TRUE(has_text_at(content, 792, 173.5, 482.1));
  const double s = 127.5 / 480;
  EXPECT_TRUE(has_image_at(content, 792, {127.5, 320 * s, 173.5, 501.1 + (99.45 - 320 * s) / 2})) << content;

  // "Page 10 of 12" ends about at the right margin.
  write(grid_photos(221), false, false);
  EXPECT_TRUE(has_text_at(page_content(qdf_of(pdf_), 10), 792, 513.6, 764));
}

TEST_F(ContactSheetPdfTest, DarkThemePaintsTheBackgroundBlack) {
  write({}, true, true, {}, true);
  const std::string content = page_content(qdf_of(pdf_), 1);
  EXPECT_THAT(content, ::testing::ContainsRegex("0 0 0 rg[^\n]*\n0 0 792 612 re f"));
}

// Limits the size of files this process writes for the object's lifetime, so that a write fails
// with EFBIG even for root.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST_F(ContactSheetPdfTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  EXPECT_EQ(testing::error_message([&] {
              write_contact_sheet_pdf({}, {}, false, false, false, {}, (dir_ / "no/such/s.pdf").string());
            }),
            "couldn't write PDF: " + (dir_ / "no/such/s.pdf").string() + ": the folder " + (dir_ / "no/such").string() +
                " doesn't exist");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "no"));

  write_file(pdf_, "old sheet");
  {
    ScopedFileSizeLimit limit(100);
    EXPECT_EQ(testing::error_message([&] { write({}, false, false); }),
              "couldn't write PDF: " + pdf_.string() + ": the file would be larger than the system allows");
  }
  EXPECT_EQ(read_file(pdf_), "old sheet");
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir_.path())) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"sheet.pdf"});

  write({}, false, false);  // an existing file is replaced
  EXPECT_EQ(read_file(pdf_).substr(0, 5), "%PDF-");
}

struct FitCase {
  const char* text;
  float width;
  float size;
  const char* expected;
};

TEST(FitTextTest, ShortensToTheEstimatedWidthBetweenWholeCharacters) {
  const FitCase cases[] = {
      {"Focal Length", 56, 7.5f, "Focal Length"},       // 12 characters fit a label
      {"Focal Lengths", 56, 7.5f, "Focal Lengt…"},      // 13 do not
      {"abcdefgh", 1, 7, "ab…"},                         // never fewer than 3
      {"abcdefgh", -5, 7, "ab…"},                        // a negative width too
      {"abc", 0, 0, "abc"},                              // an undefined quotient gives 3
      {"", 10, 7, ""},
      {"ééééééééééé", 22, 7, "éééé…"},                   // characters, not bytes
      {"IMG_0001_with_a_long_name.jpg", 127.5f, 7, "IMG_0001_with_a_long_name.jpg"},
      {"123456789012345678901234567890X", 127.5f, 7, "12345678901234567890123456789…"},
      // Grapheme clusters: a letter with its vowel sign or marks, an emoji sequence, a flag.
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaकीaa", 127.5f, 7, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaकी…"},
      {"👨‍👩‍👧👨‍👩‍👧👨‍👩‍👧👨‍👩‍👧", 1, 7, "👨‍👩‍👧👨‍👩‍👧…"},
      {"🇫🇷🇩🇪🇮🇹🇪🇸", 1, 7, "🇫🇷🇩🇪…"},
      {"שָׁשָׁשָׁשָׁ", 1, 7, "שָׁשָׁ…"},
      // Composed first: a letter typed apart from its accents is one character, and stays whole.
      {"a\u0323\u0306a\u0323\u0306a\u0323\u0306a\u0323\u0306", 1, 7, "ặặ…"},
      {"Ho\u0302\u0323i", 22, 7, "Hội"},
      // A conjunct with its vowel sign is one cluster (Unicode 15.1), and so is a stack of Khmer
      // consonants.
      {"क्षिक्षिक्षिक्षि", 1, 7, "क्षिक्षि…"},
      {"दिल्ली में प्रदर्शनी", 22, 7, "दिल्ली में…"},
      {"ស្ត្រីស្ត្រីស្ត្រីស្ត្រី", 1, 7, "ស្ត្រីស្ត្រី…"},
      // A line break, a carriage return and line feed, or a tab is one space.
      {"a\nb\r\nc\td\re", 50, 7, "a b c d e"},
      {"line\u2028next\u2029end\u0085!", 100, 7, "line next end !"},
      // Bytes that are not UTF-8 count as one replacement character each.
      {"Caf\xE9 \xFF!", 50, 7, "Caf\uFFFD \uFFFD!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fit_text(c.text, c.width, c.size), c.expected) << c.text << " " << c.width;
  }
  // Thirty-one conjuncts in a grid cell: thirty characters are kept, the last an ellipsis.
  std::string conjuncts, kept;
  for (int i = 0; i < 31; ++i) conjuncts += "क्षि";
  for (int i = 0; i < 29; ++i) kept += "क्षि";
  EXPECT_EQ(fit_text(conjuncts, 127.5f, 7), kept + "…");
}

}  // namespace
}  // namespace phorvex
