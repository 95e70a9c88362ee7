#include "app/context/capability.h"

#include <gtest/gtest.h>

namespace phorvex {
namespace {

TEST(CapabilityTest, CoversOnlyTheMainAndInspectorWindows) {
  for (const char* label : {"main", "inspector"}) {
    EXPECT_TRUE(capability_allows(label, "opener.open_url")) << label;
    EXPECT_TRUE(capability_allows(label, "app.version")) << label;
    EXPECT_FALSE(capability_allows(label, "fs.read_file")) << label;
  }
  for (const char* label : {"", "Main", "inspector2", "settings"}) {
    EXPECT_FALSE(capability_allows(label, "app.version")) << label;
  }
}

TEST(CapabilityTest, ScopesTheUrlOpenerToFourSchemes) {
  for (const char* url : {"mailto:a@b.c", "tel:123", "http://x", "https://x/y?z"}) {
    EXPECT_TRUE(opener_url_in_scope(url)) << url;
  }
  for (const char* url : {"file:///etc/passwd", "https:", "http:/x", "javascript:1", "Mailto:a", "", " tel:1"}) {
    EXPECT_FALSE(opener_url_in_scope(url)) << url;
  }
}

}  // namespace
}  // namespace phorvex
