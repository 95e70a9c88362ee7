// BatchReads: the walked files' batches read by several threads at once (each read runs on its own
// ExifTool process of the pool) and handed to the caller one by one in walk order, so rows and
// progress events follow the walk exactly as a one-at-a-time read would. Reads run at most a few
// batches ahead of the one being applied. A read's failure is thrown when its batch's turn comes;
// later reads are abandoned.
// Thread-safety: one caller thread; the reading threads are its own and end with the object.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/src/exiftool/exif_data.h"

namespace phorvex {

class BatchReads {
 public:
  using Records = std::vector<std::optional<ExifData>>;
  using Reader = std::function<Records(const std::vector<std::string>& paths)>;

  // Starts reading `batches` with up to `threads` reads at once.
  BatchReads(const std::vector<std::vector<std::string>>& batches, const Reader& read, size_t threads);
  ~BatchReads();
  BatchReads(const BatchReads&) = delete;
  BatchReads& operator=(const BatchReads&) = delete;

  // Waits for batch `index` (taken in order, 0 first) and answers its records, or throws what
  // its read threw.
  Records take(size_t index);

 private:
  struct Slot {
    bool done = false;
    Records records;
    std::exception_ptr error;
  };

  void work();

  const std::vector<std::vector<std::string>>& batches_;
  Reader read_;
  size_t ahead_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Slot> slots_;
  size_t next_ = 0;   // the next batch to start reading
  size_t taken_ = 0;  // batches handed out so far
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace phorvex
