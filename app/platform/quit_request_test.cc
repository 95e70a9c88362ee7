/*
 * Pins the exact sentence stopped_after builds, with its counts grouped.
 */
#include "app/platform/quit_request.h"

#include <gtest/gtest.h>

namespace phorvex {
namespace {

TEST(StoppedAfterTest, SaysHowFarTheWorkCameWithGroupedCounts) {
  EXPECT_EQ(stopped_after("import", 800, 2000, "files"),
            "Phorvex is quitting: the import stopped after 800 of 2,000 files");
  // Zero stays a plain "0", and seven digits need two commas.
  EXPECT_EQ(stopped_after("save", 0, 1234567, "photos"),
            "Phorvex is quitting: the save stopped after 0 of 1,234,567 photos");
  // The counts sit on either side of the first comma.
  EXPECT_EQ(stopped_after("rename", 999, 1000, "photos"),
            "Phorvex is quitting: the rename stopped after 999 of 1,000 photos");
}

}  // namespace
}  // namespace phorvex
