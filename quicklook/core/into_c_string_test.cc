/*
 * Checks that into_c_string drops NUL characters, keeps other bytes unchanged, and returns memory
 * that qvn_ql_free_string releases.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "quicklook/core/exports.h"

namespace phorvex::quicklook {
namespace {

TEST(IntoCStringTest, NulCharactersAreDroppedAndTheRestKept) {
  // Explicit lengths keep the NULs: "failed: a", one NUL and "b" make 11 bytes.
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {std::string("failed: a\0b", 11), "failed: ab"},
      {std::string("\0\0", 2), ""},
      {"", ""},
      {"{\"error\":\"caf\xc3\xa9\"}", "{\"error\":\"caf\xc3\xa9\"}"},
  };
  for (const Case& c : cases) {
    char* out = into_c_string(c.text);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out), c.expected);
    qvn_ql_free_string(out);
  }
}

}  // namespace
}  // namespace phorvex::quicklook
