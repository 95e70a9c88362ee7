/*
 * Checks URL resolution against a real folder tree with links in it, then the pure string helpers
 * for `app:` URLs, percent escapes and content types. The fixture builds a fresh tree for each
 * test, and its resolve() always passes that tree's thumbnail folder. Refusals are expected as
 * nullopt, whatever their cause.
 */
#include "app/platform/asset_scope.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace phorvex {
namespace {

// Escapes "/" as well, so a whole path becomes one URL segment: "/a b" turns into "%2Fa%20b".
std::string encode(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps bytes above 127 from being negative, which isalnum does not accept and
  // which would break the index c >> 4.
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string asset_url(const fs::path& path) { return "asset://localhost/" + encode(path.string()); }

class AssetScopeTest : public ::testing::Test {
 protected:
  // Lays out two real thumbnails, one of them in a subfolder, two files beside the folder, and two
  // links: escape.jpg leads out of the folder, alias.jpg stays inside it.
  void SetUp() override {
    fs::create_directories(thumbnails());
    fs::create_directories(thumbnails() / "sub");
    testing::write_file(thumbnails() / "1-00000000000000aa.jpg", "jpeg");
    testing::write_file(thumbnails() / "sub" / "2.jpg", "jpeg");
    testing::write_file(dir_ / "catalog.sqlite", "db");
    testing::write_file(dir_ / "outside.jpg", "jpeg");
    fs::create_symlink(dir_ / "outside.jpg", thumbnails() / "escape.jpg");
    fs::create_symlink(thumbnails() / "1-00000000000000aa.jpg", thumbnails() / "alias.jpg");
  }
  fs::path thumbnails() const { return dir_ / "thumbnails"; }
  std::optional<fs::path> resolve(const std::string& url) { return resolve_thumbnail_url(url, thumbnails()); }

  testing::TempDir dir_;
};

TEST_F(AssetScopeTest, ServesRegularFilesInsideTheRealThumbnailFolder) {
  // Results come back with links resolved, so the expected paths need the canonical folder too, in
  // case the temporary folder is itself reached through a link.
  fs::path real = fs::canonical(thumbnails());
  EXPECT_EQ(resolve(asset_url(thumbnails() / "1-00000000000000aa.jpg")), real / "1-00000000000000aa.jpg");
  EXPECT_EQ(resolve(asset_url(thumbnails() / "sub" / "2.jpg")), real / "sub" / "2.jpg");
  // A link that stays inside resolves to its target.
  EXPECT_EQ(resolve(asset_url(thumbnails() / "alias.jpg")), real / "1-00000000000000aa.jpg");
  // Unencoded slashes name the same file.
  EXPECT_EQ(resolve("asset://localhost" + thumbnails().string() + "/1-00000000000000aa.jpg"),
            real / "1-00000000000000aa.jpg");
}

TEST_F(AssetScopeTest, RefusesEverythingElse) {
  // The ".." stays in the first URL because joining paths does not normalize them, so the resolver
  // has to deal with it. The three entries with another host or scheme name an existing thumbnail,
  // which leaves the URL prefix as the sole reason to refuse. The "%" and "%00" endings are
  // refused while decoding, before any file is looked up.
  const std::string refused[] = {
      asset_url(thumbnails() / ".." / "catalog.sqlite"),
      asset_url(thumbnails() / "escape.jpg"),
      asset_url(dir_ / "outside.jpg"),
      asset_url(thumbnails()),
      asset_url(thumbnails() / "sub"),
      asset_url(thumbnails() / "missing.jpg"),
      "asset://elsewhere/" + encode((thumbnails() / "1-00000000000000aa.jpg").string()),
      "asset://localhost.example/" + encode((thumbnails() / "1-00000000000000aa.jpg").string()),
      "app://localhost/" + encode((thumbnails() / "1-00000000000000aa.jpg").string()),
      asset_url(thumbnails() / "1-00000000000000aa.jpg") + "%",
      asset_url(thumbnails() / "1-00000000000000aa.jpg") + "%00",
      "asset://localhost/",
  };
  for (const std::string& url : refused) EXPECT_EQ(resolve(url), std::nullopt) << url;
}

// The file itself exists, so the refusal comes from the folder that cannot be resolved.
TEST_F(AssetScopeTest, RefusesAllWhenTheFolderIsMissing) {
  fs::path file = thumbnails() / "1-00000000000000aa.jpg";
  EXPECT_EQ(resolve_thumbnail_url(asset_url(file), dir_ / "no-such-folder"), std::nullopt);
}

TEST(AppUrlPath, MapsUrlsToAssetKeys) {
  EXPECT_EQ(app_url_path("app://localhost/index.html"), "/index.html");
  EXPECT_EQ(app_url_path("app://localhost/"), "/index.html");
  EXPECT_EQ(app_url_path("app://localhost"), "/index.html");
  // The query and fragment are cut at the first "?" or "#", here the "?", so "#x" goes with it.
  EXPECT_EQ(app_url_path("app://localhost/assets/index-1.js?v=2#x"), "/assets/index-1.js");
  EXPECT_EQ(app_url_path("app://localhost/a%20b.css"), "/a b.css");
  EXPECT_EQ(app_url_path("app://other/index.html"), std::nullopt);
  EXPECT_EQ(app_url_path("asset://localhost/index.html"), std::nullopt);
}

// A "%" needs two hex digits after it, in either case: "100%" and "%4" end too early and "%zz" has
// none. "%00" is well formed but still refused, so a decoded text holds no NUL byte.
TEST(PercentDecode, DecodesEscapesAndRejectsMalformedOnes) {
  EXPECT_EQ(percent_decode("a%2Fb%20c"), "a/b c");
  EXPECT_EQ(percent_decode("%e2%80%a6"), "\xE2\x80\xA6");
  EXPECT_EQ(percent_decode("100%"), std::nullopt);
  EXPECT_EQ(percent_decode("%4"), std::nullopt);
  EXPECT_EQ(percent_decode("%zz"), std::nullopt);
  EXPECT_EQ(percent_decode("a%00b"), std::nullopt);
}

TEST(ContentType, FollowsTheExtension) {
  EXPECT_EQ(content_type_for("/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_for("/assets/index-DMbA2ZCO.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("/assets/index-CQoDszIk.css"), "text/css; charset=utf-8");
  EXPECT_EQ(content_type_for("/t/1-00000000000000aa.jpg"), "image/jpeg");
  EXPECT_EQ(content_type_for("/unknown.bin"), "application/octet-stream");
}

}  // namespace
}  // namespace phorvex
