/*
 * Checks the built context against literal values, then runs EmbeddedAssetTable on records made on
 * the spot. compress produces real brotli streams, so load is tested through lookup, decompression
 * and content type together. The table and its records hold only views, so the packed strings and
 * the record arrays stay alive as locals until the last load.
 */
#include "app/context/app_context.h"

#include "app/src/core/error.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>

namespace phorvex {
namespace {

std::string compress(const std::string& text) {
  // `size` starts as the upper bound for the buffer; the encoder overwrites it with the length it
  // really used, and the resize below cuts the rest off.
  size_t size = BrotliEncoderMaxCompressedSize(text.size());
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

TEST(AppContextTest, DescribesTheMainWindowAndTheApplication) {
  AppContext context = build_app_context(EmbeddedAssetTable());
  EXPECT_EQ(context.version, "0.1.32");
  EXPECT_EQ(context.identifier, "com.kestrane.app");
  ASSERT_EQ(context.windows.size(), 1u);
  const WindowConfig* main = context.window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->title, "Phorvex");
  EXPECT_EQ(main->url, "index.html");
  EXPECT_EQ(main->width, 1440);
  EXPECT_EQ(main->height, 900);
  EXPECT_EQ(main->min_width, 960);
  EXPECT_EQ(main->min_height, 600);
  EXPECT_FALSE(main->file_drop_enabled);
  // The capability names this window, as checked below, but no WindowConfig is built for it.
  EXPECT_EQ(context.window("inspector"), nullptr);
  EXPECT_EQ(context.security.asset_scope, std::vector<std::string>{"$APPDATA/thumbnails/*"});
  // 32 x 32 pixels of 4 bytes each make 4096.
  EXPECT_EQ(context.default_window_icon.rgba.size(), 4096u);
  EXPECT_EQ(context.capability.windows, (std::vector<std::string>{"main", "inspector"}));
}

TEST(EmbeddedAssetTableTest, DecompressesOnRequestWithTheExtensionsContentType) {
  const std::string html = "<!doctype html><div id=\"root\"></div>";
  const std::string script = std::string(5000, 'x') + "console.log(1)";
  const std::string packed_html = compress(html), packed_script = compress(script);
  const EmbeddedAsset assets[] = {
      {"/index.html", reinterpret_cast<const unsigned char*>(packed_html.data()), packed_html.size()},
      {"/assets/index-A1.js", reinterpret_cast<const unsigned char*>(packed_script.data()),
       packed_script.size()},
  };
  EmbeddedAssetTable table{std::span<const EmbeddedAsset>(assets)};
  // The first two forms are replaced by "/index.html", the third gains a slash and the fourth
  // matches as it is.
  for (const char* path : {"/", "", "index.html", "/index.html"}) {
    auto page = table.load(path);
    ASSERT_TRUE(page) << path;
    EXPECT_EQ(page->bytes, html);
    EXPECT_EQ(page->content_type, "text/html; charset=utf-8");
  }
  auto js = table.load("/assets/index-A1.js");
  ASSERT_TRUE(js);
  EXPECT_EQ(js->bytes, script);
  EXPECT_EQ(js->content_type, "text/javascript; charset=utf-8");
  // An unknown key gives an empty optional; no decompression is tried.
  EXPECT_FALSE(table.load("/assets/other.js"));
}

TEST(EmbeddedAssetTableTest, ADamagedAssetIsAnError) {
  const unsigned char junk[] = {0xff, 0x00, 0x13, 0x37};
  const EmbeddedAsset assets[] = {{"/index.html", junk, sizeof junk}};
  EmbeddedAssetTable table{std::span<const EmbeddedAsset>(assets)};
  // The key is found here, so the error comes from decompressing the four bytes.
  EXPECT_THROW(table.load("/"), Error);
}

}  // namespace
}  // namespace phorvex
