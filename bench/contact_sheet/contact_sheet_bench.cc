// Contact sheets: generate_contact_sheet over N photos (1,000 by default) whose thumbnails are in
// the cache, as a grid and as a table, beside `img2pdf` putting the same thumbnail files into one
// PDF in the same session; then one cold grid run that makes every thumbnail first.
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
  Image image(w, h);
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* row = image.row(y);
    for (uint32_t x = 0; x < w; ++x) {
      row[x * 3] = static_cast<uint8_t>((x * 255 / w + seed * 37) & 0xFF);
      row[x * 3 + 1] = static_cast<uint8_t>((y * 255 / h + (x ^ y)) & 0xFF);
      row[x * 3 + 2] = static_cast<uint8_t>(((x * y) >> 6) + seed);
    }
  }
  return image;
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Run {
  double seconds = 0;
  uint64_t pages = 0;
  uintmax_t bytes = 0;
};

class Bench {
 public:
  explicit Bench(int photos) : photos_(photos) {
    char tmpl[] = "/tmp/phorvex-bench-sheet-XXXXXX";
    root_ = mkdtemp(tmpl);
    fs::create_directories(root_ / "photos");
    fs::create_directories(root_ / "thumbnails");
    Db db = Db::open_memory();
    run_schema(db);
    run_column_migrations(db);
    db.execute_batch("INSERT INTO folders (id, path, name) VALUES (1, '/bench', 'bench')");
    state_ = std::make_unique<CatalogState>(root_ / "thumbnails", std::move(db));
    // Eight different source photos and thumbnails, used in turn.
    std::vector<std::string> sources, thumbs;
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
        int64_t id = db.last_insert_rowid();
        fs::path thumb = root_ / "thumbnails" / thumbnail_file_name(id, path.string());
        write_bytes(thumb, thumbs[i % 8]);
        thumbnails_.push_back(thumb.string());
        inputs_.push_back({id, {path.filename().string(), "2024-06-15 18:43:13"},
                           {path.filename().string(), "2024-06-15 18:43:13", "Canon EOS R5", "RF24-70mm F2.8 L",
                            "35mm", "f/2.8 · 1/250s · ISO 200", "Paris, France", "street, night",
                            "© 2024 A. Person", "480 × 320"}});
      }
    });
  }
  ~Bench() { fs::remove_all(root_); }

  Run sheet(bool table) {
    const fs::path dest = root_ / (table ? "table.pdf" : "grid.pdf");
    std::vector<std::string> headers;
    if (table) headers = {"Filename", "Date", "Camera", "Lens", "Focal Length", "Exposure", "Place", "Keywords", "Credit", "Dimensions"};
    auto start = std::chrono::steady_clock::now();
    auto pages = generate_contact_sheet(*state_, inputs_, headers, table ? "table" : "classic", "portrait",
                                        "light", dest.string());
    return {seconds_since(start), pages.get<uint64_t>(), fs::file_size(dest)};
  }

  Run img2pdf() {
    const fs::path dest = root_ / "img2pdf.pdf";
    std::vector<std::string> args = thumbnails_;
    args.push_back("-o");
    args.push_back(dest.string());
    auto start = std::chrono::steady_clock::now();
    ProcessOutput out = run_process("img2pdf", args);
    Run r{seconds_since(start), static_cast<uint64_t>(photos_), 0};
    if (!out.success()) {
      std::fprintf(stderr, "img2pdf failed: %s\n", out.stderr_bytes.c_str());
      return r;
    }
    r.bytes = fs::file_size(dest);
    return r;
  }

  void clear_cache() {
    for (const auto& t : thumbnails_) fs::remove(t);
  }

  int photos() const { return photos_; }

 private:
  int photos_;
  fs::path root_;
  std::unique_ptr<CatalogState> state_;
  std::vector<ContactSheetPhotoInput> inputs_;
  std::vector<std::string> thumbnails_;
};

void report(const char* what, const Run& r, const Run& ref) {
  std::printf("%-6s %8.3f s, %4llu pages, %9.1f KB | img2pdf %8.3f s, %9.1f KB | time ratio %.2f\n", what,
              r.seconds, static_cast<unsigned long long>(r.pages), r.bytes / 1024.0, ref.seconds,
              ref.bytes / 1024.0, r.seconds / ref.seconds);
}

}  // namespace

int main(int argc, char** argv) {
  int photos = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (photos < 1) photos = 1000;
  Bench bench(photos);
  std::printf("%d photos, warm thumbnail cache\n", photos);
  bench.sheet(false);  // the files are in the page cache for every run alike
  Run ref = bench.img2pdf();
  report("grid", bench.sheet(false), ref);
  report("table", bench.sheet(true), ref);
  bench.clear_cache();
  Run cold = bench.sheet(false);
  std::printf("cold grid (every thumbnail made from a 1800 x 1200 JPEG first): %.3f s, %llu pages\n",
              cold.seconds, static_cast<unsigned long long>(cold.pages));
  return 0;
}
