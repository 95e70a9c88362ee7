/*
 * Checks where the policy tag lands in a page, what the shipped constant allows, and what the
 * loopback sources turn it into.
 */
#include "app/platform/page_policy.h"

#include <gtest/gtest.h>

namespace phorvex {
namespace {

TEST(PagePolicy, GoesFirstIntoTheHead) {
  std::string html = with_content_security_policy(
      "<!doctype html><html><head><meta charset=\"UTF-8\" /><script src=\"/a.js\"></script></head></html>");
  size_t policy = html.find("http-equiv=\"Content-Security-Policy\"");
  ASSERT_NE(policy, std::string::npos);
  EXPECT_LT(html.find("<head>"), policy);
  EXPECT_LT(policy, html.find("<script"));
}

TEST(PagePolicy, LimitsScriptsToThePageScheme) {
  std::string policy = kContentSecurityPolicy;
  EXPECT_NE(policy.find("script-src app:;"), std::string::npos);
  EXPECT_NE(policy.find("img-src app: asset: data: blob: "), std::string::npos);
  EXPECT_NE(policy.find("connect-src app: https://phorvex.app;"), std::string::npos);
}

// The browser tests run the page under the shipped rules, with only the origin changed.
TEST(PagePolicy, LoopbackSourcesChangeOnlyWhereThePageComesFrom) {
  // Exact equality holds only while the constant has single spaces, a semicolon and a space
  // between directives, no repeated source and no trailing semicolon, since that is the form the
  // rebuild writes.
  EXPECT_EQ(content_security_policy(), kContentSecurityPolicy);
  std::string loopback = content_security_policy(kLoopbackSources);
  EXPECT_NE(loopback.find("default-src 'self'; script-src 'self'; "), std::string::npos) << loopback;
  // The constant has app: and asset: here; one 'self' directly before data: shows that the second
  // was dropped as a duplicate.
  EXPECT_NE(loopback.find("img-src 'self' data: blob: https://tile.openstreetmap.org "),
            std::string::npos) << loopback;
  EXPECT_NE(loopback.find("connect-src 'self' https://phorvex.app;"), std::string::npos) << loopback;
  // Searches the whole text, so a scheme left behind in whichever directive fails the test.
  EXPECT_EQ(loopback.find("app:"), std::string::npos) << loopback;
  EXPECT_EQ(loopback.find("asset:"), std::string::npos) << loopback;
  EXPECT_NE(with_content_security_policy("<head></head>", kLoopbackSources).find(loopback),
            std::string::npos);
}

}  // namespace
}  // namespace phorvex
