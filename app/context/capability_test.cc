/*
 * Tries the window, facility and URL checks on accepted and near-miss inputs, naming the failing
 * input in each message.
 */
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
  // Labels are compared whole and by case: "Main" and "inspector2" fail although they resemble
  // granted ones.
  for (const char* label : {"", "Main", "inspector2", "settings"}) {
    EXPECT_FALSE(capability_allows(label, "app.version")) << label;
  }
}

TEST(CapabilityTest, ScopesTheUrlOpenerToFourSchemes) {
  for (const char* url : {"mailto:a@b.c", "tel:123", "http://x", "https://x/y?z"}) {
    EXPECT_TRUE(opener_url_in_scope(url)) << url;
  }
  // "https:" and "http:/x" lack the full "//", and " tel:1" fails because the prefix must start at
  // the first character.
  for (const char* url : {"file:///etc/passwd", "https:", "http:/x", "javascript:1", "Mailto:a", "", " tel:1"}) {
    EXPECT_FALSE(opener_url_in_scope(url)) << url;
  }
}

TEST(CapabilityTest, AMailLinkMayNotAttachFiles) {
  for (const char* url : {"mailto:a@b.c?attach=/home/u/.ssh/id_rsa", "mailto:a@b.c?subject=x&Attach=/etc/passwd",
                          "mailto:a@b.c?body=1&%61ttach=file:///x", "mailto:?ATTACHMENT=/x", "mailto:a@b.c?attach"}) {
    EXPECT_TRUE(mailto_attaches_file(url)) << url;
  }
  // These hold the word in a value, in a longer name, or in an address that is not "mailto:".
  for (const char* url : {"mailto:a@b.c", "mailto:a@b.c?subject=attach&body=attach=/x", "https://x/?attach=/y",
                          "mailto:a@b.c?attached=1", "tel:1?attach=/x"}) {
    EXPECT_FALSE(mailto_attaches_file(url)) << url;
  }
}

}  // namespace
}  // namespace phorvex
