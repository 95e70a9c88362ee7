/*
 * Runs is_openable_url over a list of accepted and a list of refused addresses, printing the URL
 * that fails.
 */
#include "app/platform/url_rules.h"

#include <gtest/gtest.h>

namespace phorvex {
namespace {

TEST(OpenableUrl, OnlyMailTelephoneAndWebAddresses) {
  const char* allowed[] = {"https://phorvex.app/help", "http://example.org", "mailto:a@b.example",
                           "tel:+4912345"};
  // Includes near misses: an upper-case scheme, a leading space, "http:" without its slashes, and
  // prefixes with nothing after them.
  const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "app://localhost/index.html",
                           "asset://localhost/x", "ftp://example.org", "HTTPS://example.org",
                           "https:", "http:example.org", "mailto:", "", " https://example.org",
                           "smb://server/share"};
  for (const char* url : allowed) EXPECT_TRUE(is_openable_url(url)) << url;
  for (const char* url : refused) EXPECT_FALSE(is_openable_url(url)) << url;
}

}  // namespace
}  // namespace phorvex
