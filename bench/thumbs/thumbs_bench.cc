// Cold thumbnails: get_thumbnail for N generated 6000 x 4000 JPEGs (200 by default), six requests
// at a time, against `vipsthumbnail -s 480` run six at a time over the same files in the same
// session. Prints both wall times and their ratio.
//
//   ./build/bench_thumbs [photos]
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/platform/process_runner.h"
#include "app/src/catalog/catalog_schema.h"
#include "app/src/catalog/catalog_state.h"
#include "app/src/images/block_averager.h"
#include "app/src/images/fit.h"
#include "app/src/images/image_decoder.h"
#include "app/src/images/jpeg_codec.h"
#include "app/src/thumbnails/thumbnail_command.h"
#include "tests/pending_testing.h"

namespace fs = std::filesystem;
using namespace phorvex;

namespace {

// Both sides of the comparison use this one number, so get_thumbnail and vipsthumbnail run with
// the same degree of parallelism.
constexpr int kAtATime = 6;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A photo-like picture: smooth colour fields with fine grain, different for every index.
Image generated_photo(uint32_t index) {
  // The index seeds the noise and shifts the red and blue fields, so the pictures differ from one
  // another yet come out the same on every run.
  Image image(6000, 4000);
  uint32_t noise = 2166136261u ^ index;
  for (uint32_t y = 0; y < image.height; ++y) {
    uint8_t* p = image.row(y);
    for (uint32_t x = 0; x < image.width; ++x, p += 3) {
      noise = noise * 1664525u + 1013904223u;
      // The top four bits give 0 to 15, so the grain runs from -8 to 7.
      int grain = static_cast<int>(noise >> 28) - 8;
      // The field value becomes an int before the grain is added, because a negative grain in
      // unsigned arithmetic would wrap. The clamp then keeps the sum within a byte: 252 + 7 = 259
      // is stored as 255, and 3 - 8 = -5 as 0.
      p[0] = static_cast<uint8_t>(std::clamp(int((x / 24 + index * 7) % 256) + grain, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(int((y / 16 + x / 48) % 256) + grain, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(int((index * 31 + y / 32) % 256) + grain, 0, 255));
    }
  }
  return image;
}

// Runs body(i) for i in [0, n) on `threads` threads.
template <typename F>
void parallel_for(size_t n, int threads, F body) {
  // The workers share one counter, and fetch_add gives each index to exactly one of them, so a
  // slow item holds up only its own thread. A worker stops on drawing an index of n or more; with
  // n = 0 that is its first draw. An exception must not leave body, since one escaping a
  // std::thread function ends the program.
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (size_t i; (i = next.fetch_add(1)) < n;) body(i);
    });
  }
  // The lambdas hold references to next, n and body, so the threads must end before this function
  // returns.
  for (auto& t : pool) t.join();
}

}  // namespace

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::stoul(argv[1]) : 200;
  // mkdtemp overwrites the X's in place, so the template has to be a writable array.
  char tmpl[] = "/tmp/phorvex-bench-thumbs-XXXXXX";
  const fs::path root = mkdtemp(tmpl);
  const fs::path photos = root / "photos";
  fs::create_directories(photos);
  fs::create_directories(root / "thumbnails");
  fs::create_directories(root / "reference");

  std::printf("generating %zu JPEGs of 6000 x 4000 in %s ...\n", count, photos.c_str());
  // Sized up front, so each worker writes only its own element and needs no lock.
  std::vector<std::string> paths(count);
  // hardware_concurrency may return 0, hence the floor of one thread.
  parallel_for(count, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())), [&](size_t i) {
    paths[i] = (photos / ("IMG_" + std::to_string(1000 + i) + ".jpg")).string();
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the file sizes are read below.
    std::ofstream(paths[i], std::ios::binary) << encode_jpeg(generated_photo(static_cast<uint32_t>(i)), 90);
  });
  uintmax_t bytes = 0;
  for (const auto& p : paths) bytes += fs::file_size(p);
  std::printf("%zu files, %.1f MB\n", count, bytes / 1e6);

  Db db = open_catalog((root / "catalog.sqlite").string());
  run_schema(db);
  run_column_migrations(db);
  db.execute_batch("INSERT INTO folders (id, path, name) VALUES (1, '" + photos.string() + "', 'photos')");
  for (size_t i = 0; i < count; ++i) {
    // Ids start at 1, so index i has id i + 1; the timed loop below asks for photos by the same
    // rule.
    db.prepare("INSERT INTO photos (id, folder_id, path, filename, extension, imported_at) "
               "VALUES (?1, 1, ?2, ?3, 'jpg', 0)")
        .bind(1, static_cast<int64_t>(i + 1))
        .bind(2, paths[i])
        .bind(3, fs::path(paths[i]).filename().string())
        .run();
  }
  CatalogState state(root / "thumbnails", std::move(db));

  // Ours: six requests at a time, each for a photo without a cached thumbnail.
  auto start = std::chrono::steady_clock::now();
  std::atomic<int> failures{0};
  parallel_for(count, kAtATime, [&](size_t i) {
    try {
      testing::settle(get_thumbnail(state, static_cast<int64_t>(i + 1)));
    } catch (const std::exception& e) {
      // failures++ yields the old count, so one message is printed however many requests fail.
      if (failures++ == 0) std::fprintf(stderr, "get_thumbnail failed: %s\n", e.what());
    }
  });
  const double ours = seconds_since(start);

  // Reference: six vipsthumbnail processes, each over its share of the files.
  std::vector<std::vector<std::string>> shares(kAtATime);
  for (size_t i = 0; i < count; ++i) {
    // Files are dealt out in turn: 200 of them give shares 0 and 1 34 files each and the others
    // 33. The options go in with a share's first file, so with fewer than six files the remaining
    // shares stay empty and start no process.
    if (shares[i % kAtATime].empty()) {
      shares[i % kAtATime] = {"-s", "480", "-o", (root / "reference" / "%s.jpg").string()};
    }
    shares[i % kAtATime].push_back(paths[i]);
  }
  start = std::chrono::steady_clock::now();
  parallel_for(kAtATime, kAtATime, [&](size_t s) {
    if (shares[s].empty()) return;
    ProcessOutput out = run_process("vipsthumbnail", shares[s]);
    if (!out.success()) std::fprintf(stderr, "vipsthumbnail failed: %s\n", out.stderr_bytes.c_str());
  });
  const double reference = seconds_since(start);

  // The JPEG path alone, one thread: DCT-scaled decode then block average, against a full-size
  // decode then block average, on the same files.
  const size_t sample = std::min<size_t>(count, 12);
  // The files are read into memory first, so that neither decode timing includes the disk.
  std::vector<std::string> sample_bytes;
  for (size_t i = 0; i < sample; ++i) {
    std::ifstream in(paths[i], std::ios::binary);
    sample_bytes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  start = std::chrono::steady_clock::now();
  for (const auto& b : sample_bytes) decode_fitted(b, {480, 480});
  const double scaled_ms = seconds_since(start) * 1000 / sample;
  start = std::chrono::steady_clock::now();
  for (const auto& b : sample_bytes) {
    Image full = decode_image(b);
    block_average(full, fit_within(full.size(), {480, 480}));
  }
  const double full_ms = seconds_since(start) * 1000 / sample;

  size_t made = 0, made_reference = 0;
  // The two counts show whether each side really left one file per photo, apart from the errors it
  // reported.
  for (const auto& e : fs::directory_iterator(root / "thumbnails")) made += e.is_regular_file();
  for (const auto& e : fs::directory_iterator(root / "reference")) made_reference += e.is_regular_file();

  std::printf("get_thumbnail, %d at a time:     %7.2f s  (%5.1f photos/s, %zu thumbnails, %d failed)\n",
              kAtATime, ours, count / ours, made, failures.load());
  std::printf("vipsthumbnail -s 480, %d at a time: %7.2f s  (%5.1f photos/s, %zu thumbnails)\n", kAtATime,
              reference, count / reference, made_reference);
  std::printf("ratio ours / reference: %.2f (target <= 1.5)\n", ours / reference);
  std::printf("JPEG to 480 px, one thread: DCT-scaled decode %.1f ms/photo, full decode %.1f ms/photo\n",
              scaled_ms, full_ms);
  fs::remove_all(root);
  // Failed get_thumbnail calls alone turn the exit status to 1; a vipsthumbnail failure or a ratio
  // above the target is just printed.
  return failures.load() == 0 ? 0 : 1;
}
