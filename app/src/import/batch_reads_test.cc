/*
 * Runs BatchReads with fake readers that sleep or throw, to check the order of results, the number
 * of reads at once and the stop after a failure. Each batch's only path is its own index, which
 * tells a reader which batch it was given.
 */
#include "app/src/import/batch_reads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>

#include "app/src/core/error.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

using namespace std::chrono_literals;

std::vector<std::vector<std::string>> numbered_batches(size_t count) {
  std::vector<std::vector<std::string>> batches;
  for (size_t i = 0; i < count; ++i) batches.push_back({std::to_string(i)});
  return batches;
}

// Early batches answer last: the order handed out is still the walk's.
TEST(BatchReadsTest, SlowEarlyReadsAreStillHandedOutInOrder) {
  auto batches = numbered_batches(12);
  std::atomic<int> at_once{0}, most{0};
  BatchReads::Reader read = [&](const std::vector<std::string>& paths) {
    int now = ++at_once;
    // Raises the maximum without a lock: a failed exchange reloads seen, and the loop ends once
    // the stored value is at least now.
    for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    // Batch 0 sleeps 60 ms and batch 11 only 5 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * (12 - std::stoi(paths[0]))));
    --at_once;
    ExifData data;
    data.make = paths[0];
    return BatchReads::Records{data};
  };
  BatchReads reads(batches, read, 4);
  for (size_t i = 0; i < batches.size(); ++i) {
    BatchReads::Records records = reads.take(i);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->make, std::to_string(i));
  }
  EXPECT_GT(most.load(), 1);
  EXPECT_LE(most.load(), 4);
}

TEST(BatchReadsTest, AFailedReadIsThrownOnItsTurnAndLaterReadsStop) {
  auto batches = numbered_batches(40);
  std::atomic<int> reads_done{0};
  BatchReads::Reader read = [&](const std::vector<std::string>& paths) {
    ++reads_done;
    if (paths[0] == "2") throw Error("failed to run exiftool: gone");
    std::this_thread::sleep_for(2ms);
    return BatchReads::Records{ExifData{}};
  };
  {
    BatchReads reads(batches, read, 3);
    reads.take(0);
    reads.take(1);
    EXPECT_EQ(testing::error_message([&] { reads.take(2); }), "failed to run exiftool: gone");
  }
  // The inner scope has joined the threads, so the count is final. With 3 threads and two batches
  // taken, indexes below 2 + 6 may start, so at most 8 reads run before the failure is taken.
  EXPECT_LT(reads_done.load(), 20);
}

}  // namespace
}  // namespace phorvex
