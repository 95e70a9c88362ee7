#include "app/src/contact_sheet/contact_sheet_pdf.h"

#include <gmock/gmock.h>

#include <sys/resource.h>

#include <csignal>
#include <regex>

#include "app/platform/process_runner.h"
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

bool has_operands(const std::string& content, const std::string& op, std::vector<double> expected) {
  for (const auto& o : operands(content, op)) {
    if (near(o, expected)) return true;
  }
  return false;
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
      EXPECT_TRUE(has_operands(content, "Td", {67, height - 62 - 104 + 49})) << content;
    } else {
      EXPECT_TRUE(has_operands(content, "Td", {36, height - 62 - (c.landscape ? 106.08 : 99.45) - 9}))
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
    // pdfinfo fills in missing boxes: look at the page dictionary itself.
    const std::string qdf = qdf_of(pdf_);
    const std::string box = landscape ? "\\[\\s*0\\s*0\\s*792\\s*612\\s*\\]" : "\\[\\s*0\\s*0\\s*612\\s*792\\s*\\]";
    EXPECT_TRUE(std::regex_search(qdf, std::regex("/CropBox " + box)));
    EXPECT_TRUE(std::regex_search(qdf, std::regex("/TrimBox " + box)));
  }
  const std::string text = run_tool("pdftotext", {"-layout", pdf_.string(), "-"});
  EXPECT_THAT(text, ::testing::ContainsRegex("Focal Length +23 mm"));
  EXPECT_THAT(text, ::testing::ContainsRegex("Exposure +f/2 · 1/250 · ISO 200"));
  EXPECT_THAT(text, ::testing::ContainsRegex("Dimensions +480 × 320"));
  const std::string fonts = run_tool("pdffonts", {pdf_.string()});
  EXPECT_THAT(fonts, ::testing::ContainsRegex("Helvetica-Bold +Type 1 +WinAnsi +no"));
  EXPECT_THAT(fonts, ::testing::ContainsRegex("Helvetica +Type 1 +WinAnsi +no"));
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

TEST_F(ContactSheetPdfTest, TextsRoundTripThroughWinAnsi) {
  std::vector<ContactSheetPhotoInput> photos = {
      {1, {"Café — 1/250 · 480 × 320 …", "写真.jpg"}, {}}};
  write(photos, false, false);
  const std::string text = run_tool("pdftotext", {pdf_.string(), "-"});
  EXPECT_THAT(text, HasSubstr("Café — 1/250 · 480 × 320 …"));
  EXPECT_THAT(text, HasSubstr("写真.jpg"));
  EXPECT_THAT(text, HasSubstr("No preview"));
}

TEST_F(ContactSheetPdfTest, CaptionsAndCellsInEveryScriptPrintAsStored) {
  const std::string japanese = "東京都, 日本", russian = "Москва, Красная площадь",
                    greek = "Αθήνα · Ακρόπολη";
  write({{1, {japanese, russian}, {}}, {2, {greek, "Jun 15, 2024"}, {}}}, false, false);
  std::string text = run_tool("pdftotext", {pdf_.string(), "-"});
  for (const std::string& caption : {japanese, russian, greek, std::string("Jun 15, 2024")}) {
    EXPECT_THAT(text, HasSubstr(caption));
  }
  // Helvetica stays for what WinAnsi prints; the rest comes from embedded TrueType fonts.
  std::string fonts = run_tool("pdffonts", {pdf_.string()});
  EXPECT_THAT(fonts, ::testing::ContainsRegex("Helvetica +Type 1 +WinAnsi +no"));
  EXPECT_THAT(fonts, ::testing::ContainsRegex("\\+DejaVuSans[^ ]* +CID TrueType +Identity-H +yes"));
  EXPECT_THAT(fonts, ::testing::ContainsRegex("\\+IPAGothic +CID TrueType +Identity-H +yes"));

  auto photos = table_photos(1);
  photos[0].columns[6] = japanese;
  photos[0].columns[7] = greek + ", " + russian;
  write(photos, true, true);
  text = run_tool("pdftotext", {"-layout", pdf_.string(), "-"});
  EXPECT_THAT(text, ::testing::ContainsRegex("Place +東京都, 日本"));
  EXPECT_THAT(text, ::testing::ContainsRegex("Keywords +Αθήνα · Ακρόπολη, Москва, Красная площадь"));
  // The labels and values keep their places: the layout counts characters, not glyph widths.
  const std::string content = page_content(qdf_of(pdf_), 1);
  EXPECT_TRUE(has_operands(content, "Td", {516, 612 - 62 - 29.9 - 13})) << content;

  // A sheet WinAnsi prints whole embeds no font.
  write(table_photos(1), true, false);
  EXPECT_THAT(run_tool("pdffonts", {pdf_.string()}), ::testing::Not(HasSubstr("TrueType")));
}

TEST(TextRunsTest, WinAnsiStaysWithHelveticaAndTheRestGoesToAFontThatHasIt) {
  auto runs = text_runs("Café Москва 東京\x01\xF3\xBF\xBF\xBD!", false);
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0], (TextRun{std::nullopt, "Caf\xE9 "}));
  ASSERT_TRUE(runs[1].font);
  EXPECT_THAT(runs[1].font->path, ::testing::EndsWith("/DejaVuSans.ttf"));
  EXPECT_EQ(runs[1].bytes, "Москва");
  EXPECT_EQ(runs[2], (TextRun{std::nullopt, " "}));
  ASSERT_TRUE(runs[3].font);
  EXPECT_NE(runs[3].font, runs[1].font);
  EXPECT_EQ(runs[3].bytes, "東京");
  // A control character and one that no font has (private use) print as "?".
  EXPECT_EQ(runs[4], (TextRun{std::nullopt, "?" "?!"}));
  auto bold = text_runs("Ω", true);
  ASSERT_EQ(bold.size(), 1u);
  ASSERT_TRUE(bold[0].font);
  EXPECT_THAT(bold[0].font->path, ::testing::EndsWith("/DejaVuSans-Bold.ttf"));
}

TEST_F(ContactSheetPdfTest, LayoutNumbers) {
  auto wide = thumb("wide.jpg", 480, 320);
  // Table, portrait: the wide thumbnail in row 1's 92-point box, the first baseline 29.9 under
  // the row's top, the second row on the stripe.
  write(table_photos(2), true, false, {{1, wide.string()}});
  std::string content = page_content(qdf_of(pdf_), 1);
  EXPECT_TRUE(has_operands(content, "cm", {92, 0, 0, 61.33, 42, 647.33})) << content;
  EXPECT_TRUE(has_operands(content, "Td", {140, 730 - 29.9}));
  EXPECT_TRUE(has_operands(content, "Td", {200, 730 - 29.9}));
  EXPECT_TRUE(has_operands(content, "Td", {366, 730 - 29.9}));
  EXPECT_TRUE(has_operands(content, "Td", {426, 730 - 29.9 - 4 * 13}));
  EXPECT_TRUE(has_operands(content, "Td", {67, 730 - 208 + 49}));  // row 2's "No preview"

  // Grid, portrait: cell k = 5 (row 1, column 1) and its two caption lines.
  write(grid_photos(6), false, false, {{6, wide.string()}});
  content = page_content(qdf_of(pdf_), 1);
  EXPECT_TRUE(has_operands(content, "Td", {173.5, 492.1}));
  EXPECT_TRUE(has_operands(content, "Td", {173.5, 482.1}));
  const double s = 127.5 / 480;
  EXPECT_TRUE(has_operands(content, "cm", {127.5, 0, 0, 320 * s, 173.5, 501.1 + (99.45 - 320 * s) / 2}))
      << content;

  // "Page 10 of 12" ends about at the right margin.
  write(grid_photos(221), false, false);
  EXPECT_TRUE(has_operands(page_content(qdf_of(pdf_), 10), "Td", {513.6, 764}));
}

TEST_F(ContactSheetPdfTest, DarkThemePaintsTheBackgroundBlack) {
  write({}, true, true, {}, true);
  const std::string content = page_content(qdf_of(pdf_), 1);
  EXPECT_THAT(content, HasSubstr("0 0 0 rg\n0 0 m\n792 0 l"));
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
            "couldn't write PDF: " + (dir_ / "no/such/s.pdf").string() + ": No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "no"));

  write_file(pdf_, "old sheet");
  {
    ScopedFileSizeLimit limit(100);
    EXPECT_EQ(testing::error_message([&] { write({}, false, false); }),
              "couldn't write PDF: " + pdf_.string() + ": File too large");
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

TEST(FitTextTest, ShortensToTheEstimatedWidth) {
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
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fit_text(c.text, c.width, c.size), c.expected) << c.text << " " << c.width;
  }
}

TEST(WinAnsiTest, MapsWhatTheEncodingHasAndQuestionMarksTheRest) {
  EXPECT_EQ(to_win_ansi("a—·×…é€"), "a\x97\xB7\xD7\x85\xE9\x80");
  EXPECT_EQ(to_win_ansi("写\t\xFFz"), "???z");
}

}  // namespace
}  // namespace phorvex
