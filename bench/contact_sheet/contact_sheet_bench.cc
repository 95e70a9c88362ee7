// Contact sheets: generate_contact_sheet over N photos (1,000 by default) whose thumbnails are in
// the cache, as a grid and as a table, beside `img2pdf` putting the same thumbnail files into one
// PDF in the same session: first with Latin texts, then with names and captions in 35 scripts
// (different values for every photo); then one cold grid run that makes every thumbnail first.
//
//   ./build/bench_contact_sheet [photos]
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/platform/process_runner.h"
#include "app/src/catalog/catalog_schema.h"
#include "app/src/catalog/catalog_state.h"
#include "app/src/contact_sheet/contact_sheet_command.h"
#include "app/src/images/jpeg_codec.h"
#include "app/src/thumbnails/thumbnail_name.h"
#include "bench/bench_support.h"

namespace fs = std::filesystem;
using namespace phorvex;
using bench::seconds_since;

namespace {

// A picture with some detail, so that its JPEG is of a realistic size.
Image test_picture(uint32_t w, uint32_t h, uint32_t seed) {
  // Writes three bytes per pixel. The seed shifts red and blue; green is the same in every
  // picture.
  Image image(w, h);
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* row = image.row(y);
    for (uint32_t x = 0; x < w; ++x) {
      // Red is a left-to-right ramp, wrapped at 256. At x = 900 of 1800 it is 127, and seed 2 adds
      // 74, giving 201.
      row[x * 3] = static_cast<uint8_t>((x * 255 / w + seed * 37) & 0xFF);
      // The x ^ y term varies from pixel to pixel, which gives the JPEG encoder fine detail on top
      // of the smooth ramp.
      row[x * 3 + 1] = static_cast<uint8_t>((y * 255 / h + (x ^ y)) & 0xFF);
      row[x * 3 + 2] = static_cast<uint8_t>(((x * y) >> 6) + seed);
    }
  }
  return image;
}

// The temporary stream closes at the end of the statement, so the file can be read as soon as this
// returns.
void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Place names in 35 scripts, three each.
const std::vector<std::vector<std::string>> kScriptWords = {
    {"Église Saint-Étienne", "Château", "Marché"},   {"Hồ Hoàn Kiếm", "Phố cổ", "Chợ Bến Thành"},
    {"Ακρόπολη", "Θεσσαλονίκη", "Σαντορίνη"},        {"Красная площадь", "Эрмитаж", "Байкал"},
    {"Երևան", "Գառնի", "Սևան"},                      {"თბილისი", "ბათუმი", "მცხეთა"},
    {"ירושלים", "תל אביב", "חיפה"},                  {"القاهرة", "الإسكندرية", "الأقصر"},
    {"تهران", "اصفهان", "شیراز"},                    {"لاہور", "کراچی", "اسلام آباد"},
    {"አዲስ አበባ", "ላሊበላ", "ጎንደር"},                  {"दिल्ली", "क्षत्रिय", "वाराणसी"},
    {"ঢাকা", "চট্টগ্রাম", "সিলেট"},                   {"ਅੰਮ੍ਰਿਤਸਰ", "ਲੁਧਿਆਣਾ", "ਪਟਿਆਲਾ"},
    {"અમદાવાદ", "સુરત", "વડોદરા"},                   {"ଭୁବନେଶ୍ୱର", "କଟକ", "ପୁରୀ"},
    {"சென்னை", "மதுரை", "கோயம்புத்தூர்"},            {"హైదరాబాద్", "విజయవాడ", "తిరుపతి"},
    {"ಬೆಂಗಳೂರು", "ಮೈಸೂರು", "ಹಂಪಿ"},                 {"തിരുവനന്തപുരം", "കൊച്ചി", "കോഴിക്കോട്"},
    {"කොළඹ", "මහනුවර", "ගාල්ල"},                    {"กรุงเทพมหานคร", "เชียงใหม่", "ภูเก็ต"},
    {"ວຽງຈັນ", "ຫຼວງພະບາງ", "ປາກເຊ"},                 {"ភ្នំពេញ", "សៀមរាប", "បាត់ដំបង"},
    {"ရန်ကုန်", "မန္တလေး", "ပုဂံ"},                    {"ལྷ་ས", "གཞིས་ཀ་རྩེ", "ཤར་ཁུམ་བུ"},
    {"北京故宫", "上海外滩", "广州塔"},                 {"東京タワー", "京都の寺", "大阪城"},
    {"서울 경복궁", "부산 해운대", "제주도"},          {"ᠤᠯᠠᠭᠠᠨᠪᠠᠭᠠᠲᠤᠷ", "ᠬᠥᠬᠡᠬᠣᠲᠠ", "ᠡᠷᠳᠡᠨᠢ"},
    {"ᏣᎳᎩ", "ᏓᎶᏂᎨᏍᏛ", "ᎠᏂᏴᏫ"},                     {"މާލެ", "އައްޑޫ", "ހުޅުމާލެ"},
    {"ܐܘܪܗܝ", "ܢܨܝܒܝܢ", "ܡܪܕܝܢ"},                   {"ⵜⴰⵎⴰⵣⵉⵖⵜ", "ⴰⴳⴰⴷⵉⵔ", "ⵜⵉⵣⵏⵉⵜ"},
    {"🏔️ Alpen 🚵", "🌅 Strand", "👨‍👩‍👧 Urlaub"},
};

// The texts of photo `i` in the scripts, every photo's different.
ContactSheetPhotoInput script_texts(int64_t id, int i) {
  const size_t n = kScriptWords.size();
  // Both indexes wrap, so callers may add offsets such as s + 13 without a range check.
  const auto word = [&](size_t script, size_t k) -> const std::string& { return kScriptWords[script % n][k % 3]; };
  // The script changes with each photo and the word with each full round. Photo 72 has s = 2 and
  // round = 2, so its name is the third Greek word followed by _1072.jpg. Words come round again
  // after 105 photos; the number keeps names distinct.
  const size_t s = static_cast<size_t>(i) % n, round = static_cast<size_t>(i) / n;
  const std::string number = std::to_string(1000 + i);
  const std::string name = word(s, round) + "_" + number + ".jpg";
  // The day runs from 10 to 29, so it has two digits and is valid in June.
  const std::string date = "2024-06-" + std::to_string(10 + i % 20) + " 18:43:13";
  // The second list has ten values in the order of the ten table headers in sheet(); change both
  // together. The keywords value joins words of two further scripts, so one cell mixes them.
  return {id,
          {name, date},
          {name, date, "Canon EOS R5", "RF24-70mm F2.8 L", "35mm", "f/2.8 · 1/250s · ISO " + std::to_string(100 + i % 7 * 100),
           word(s, round + 1) + ", " + word(s, round + 2), word(s + 7, i) + ", " + word(s + 13, i / 3),
           "© 2024 " + word(s + 3, round), "480 × 320"}};
}

// Holds the result of either tool, so that report() can set them side by side.
struct Run {
  double seconds = 0;
  uint64_t pages = 0;
  uintmax_t bytes = 0;
};

// Owns a temporary folder with the photos, their thumbnails and the PDFs, plus an in-memory
// catalog that describes them. Both tools work from the same thumbnails in the same order.
class Bench {
 public:
  Bench(int photos, bool scripts) : photos_(photos) {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char tmpl[] = "/tmp/phorvex-bench-sheet-XXXXXX";
    root_ = mkdtemp(tmpl);
    fs::create_directories(root_ / "photos");
    fs::create_directories(root_ / "thumbnails");
    Db db = Db::open_memory();
    // The tables and migrated columns must exist before the inserts, and folder 1 before the
    // photos that refer to it.
    run_schema(db);
    run_column_migrations(db);
    db.execute_batch("INSERT INTO folders (id, path, name) VALUES (1, '/bench', 'bench')");
    // The database moves into the state here; later access goes through state_->db.
    state_ = std::make_unique<CatalogState>(root_ / "thumbnails", std::move(db));
    // Eight different source photos and thumbnails, used in turn.
    std::vector<std::string> sources, thumbs;
    // Encoding eight pictures once keeps set-up short for large counts. Photo 10 uses picture 10 %
    // 8 = 2 for both its source and its thumbnail.
    for (uint32_t k = 0; k < 8; ++k) {
      sources.push_back(encode_jpeg(test_picture(1800, 1200, k), 90));
      thumbs.push_back(encode_jpeg(test_picture(480, 320, k), 75));
    }
    state_->db.with([&](Db& db) {
      for (int i = 0; i < photos_; ++i) {
        fs::path path = root_ / "photos" / ("IMG_" + std::to_string(1000 + i) + ".jpg");
        write_bytes(path, sources[i % 8]);
        db.prepare("INSERT INTO photos (folder_id, path, filename, extension, imported_at, orientation) "
                   "VALUES (1, ?1, ?2, 'jpg', 0, 1)")
            .bind(1, path.string())
            .bind(2, path.filename().string())
            .run();
        // The thumbnail's file name is derived from the row id and the path, so the row has to be
        // inserted first. With any other name the file would not count as cached.
        int64_t id = db.last_insert_rowid();
        fs::path thumb = root_ / "thumbnails" / thumbnail_file_name(id, path.string());
        write_bytes(thumb, thumbs[i % 8]);
        thumbnails_.push_back(thumb.string());
        if (scripts) {
          inputs_.push_back(script_texts(id, i));
        } else {
          inputs_.push_back({id, {path.filename().string(), "2024-06-15 18:43:13"},
                             {path.filename().string(), "2024-06-15 18:43:13", "Canon EOS R5", "RF24-70mm F2.8 L",
                              "35mm", "f/2.8 · 1/250s · ISO 200", "Paris, France", "street, night",
                              "© 2024 A. Person", "480 × 320"}});
        }
      }
    });
  }
  ~Bench() { fs::remove_all(root_); }

  // The grid passes no headers, the table ten. Each layout writes to one fixed path, so a repeated
  // run replaces its earlier PDF.
  Run sheet(bool table) {
    const fs::path dest = root_ / (table ? "table.pdf" : "grid.pdf");
    std::vector<std::string> headers;
    if (table) headers = {"Filename", "Date", "Camera", "Lens", "Focal Length", "Exposure", "Place", "Keywords", "Credit", "Dimensions"};
    auto start = std::chrono::steady_clock::now();
    auto pages = generate_contact_sheet(*state_, inputs_, headers, table ? "table" : "classic", "portrait",
                                        "light", dest.string());
    // Braced initialisers are evaluated left to right, so the clock is read before the page count
    // and file size are fetched.
    return {seconds_since(start), pages.get<uint64_t>(), fs::file_size(dest)};
  }

  // The time includes starting the process. The page count is not read from the PDF: it is the
  // number of photos, one image to a page.
  Run img2pdf() {
    const fs::path dest = root_ / "img2pdf.pdf";
    std::vector<std::string> args = thumbnails_;
    args.push_back("-o");
    args.push_back(dest.string());
    auto start = std::chrono::steady_clock::now();
    ProcessOutput out = run_process("img2pdf", args);
    Run r{seconds_since(start), static_cast<uint64_t>(photos_), 0};
    // A failed run keeps its elapsed time and reports 0 bytes.
    if (!out.success()) {
      std::fprintf(stderr, "img2pdf failed: %s\n", out.stderr_bytes.c_str());
      return r;
    }
    r.bytes = fs::file_size(dest);
    return r;
  }

  // Leaves the source photos in place, so the next sheet() has to make every thumbnail again.
  // img2pdf() reads the deleted files and must run before this.
  void clear_cache() {
    for (const auto& t : thumbnails_) fs::remove(t);
  }

  int photos() const { return photos_; }

 private:
  int photos_;
  fs::path root_;
  // A pointer, because the state can be built only once the folder and the schema exist.
  std::unique_ptr<CatalogState> state_;
  std::vector<ContactSheetPhotoInput> inputs_;
  // Full paths, used both as img2pdf's arguments and as the list of files to delete.
  std::vector<std::string> thumbnails_;
};

// A ratio above 1 means the contact sheet took longer: 1.5 s against 0.5 s prints 3.00.
void report(const char* what, const Run& r, const Run& ref) {
  std::printf("%-6s %8.3f s, %4llu pages, %9.1f KB | img2pdf %8.3f s, %9.1f KB | time ratio %.2f\n", what,
              r.seconds, static_cast<unsigned long long>(r.pages), r.bytes / 1024.0, ref.seconds,
              ref.bytes / 1024.0, r.seconds / ref.seconds);
}

}  // namespace

int main(int argc, char** argv) {
  int photos = argc > 1 ? std::atoi(argv[1]) : 1000;
  // atoi gives 0 for text that is not a number, so such an argument also falls back to 1000.
  if (photos < 1) photos = 1000;
  Bench bench(photos, false);
  std::printf("%d photos, warm thumbnail cache\n", photos);
  bench.sheet(false);  // the files are in the page cache for every run alike
  // One reference serves both layouts, since img2pdf's work does not depend on them.
  Run ref = bench.img2pdf();
  report("grid", bench.sheet(false), ref);
  report("table", bench.sheet(true), ref);
  {
    // Has its own folder and its own img2pdf reference. The scope ends before the cold run, which
    // removes these files first.
    Bench scripts(photos, true);
    std::printf("names and captions in %zu scripts\n", kScriptWords.size());
    scripts.sheet(false);
    Run script_ref = scripts.img2pdf();
    report("grid", scripts.sheet(false), script_ref);
    report("table", scripts.sheet(true), script_ref);
  }
  // Comes last because the warm runs and img2pdf need the cached files.
  bench.clear_cache();
  Run cold = bench.sheet(false);
  std::printf("cold grid (every thumbnail made from a 1800 x 1200 JPEG first): %.3f s, %llu pages\n",
              cold.seconds, static_cast<unsigned long long>(cold.pages));
  return 0;
}
