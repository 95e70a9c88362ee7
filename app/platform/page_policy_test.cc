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

}  // namespace
}  // namespace phorvex
