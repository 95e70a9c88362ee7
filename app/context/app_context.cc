/*
 * Fills one AppContext from constants: the identity strings, the capability arrays and literal
 * values set here, with the caller's asset table stored beside them. The helpers in the unnamed
 * namespace each return one finished part, and build_app_context puts the parts together. The
 * capability names "inspector" too, but a WindowConfig is made for "main" alone, so looking up
 * "inspector" in a freshly built context gives null.
 */
#include "app/context/app_context.h"

#include "app/context/app_identity.h"

namespace phorvex {
namespace {

WindowConfig main_window() {
  WindowConfig w;
  w.label = "main";
  w.url = "index.html";
  w.title = kProductName;
  w.width = 1440;
  w.height = 900;
  w.min_width = 960;
  w.min_height = 600;
  return w;
}

// 32 x 32 RGBA: the brand's dark slate with a lighter frame.
WindowIcon default_icon() {
  WindowIcon icon{32, 32, std::vector<uint8_t>(32 * 32 * 4)};
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      // The frame is three pixels wide on each side: columns and rows 0 to 2 and 29 to 31.
      bool frame = x < 3 || y < 3 || x > 28 || y > 28;
      uint8_t* p = &icon.rgba[(y * 32 + x) * 4];
      p[0] = frame ? 0x6b : 0x1f;
      p[1] = frame ? 0x8f : 0x29;
      p[2] = frame ? 0xb8 : 0x37;
      p[3] = 0xff;
    }
  }
  return icon;
}

CapabilityConfig capability() {
  CapabilityConfig c;
  c.identifier = "default";
  c.windows.assign(kCapabilityWindows.begin(), kCapabilityWindows.end());
  c.permissions.assign(kAllowedShellFacilities.begin(), kAllowedShellFacilities.end());
  c.opener_url_scope.assign(kOpenerUrlScope.begin(), kOpenerUrlScope.end());
  return c;
}

}  // namespace

// The pointer refers to an element of `windows`, so it lasts only until that vector changes or the
// context is destroyed.
const WindowConfig* AppContext::window(const std::string& label) const {
  for (const auto& w : windows) {
    if (w.label == label) return &w;
  }
  return nullptr;
}

AppContext build_app_context(const EmbeddedAssetTable& assets) {
  AppContext context;
  context.product_name = kProductName;
  context.version = kAppVersion;
  context.identifier = kAppIdentifier;
  context.windows = {main_window()};
  context.security.asset_scope = {"$APPDATA/thumbnails/*"};
  context.build = {"http://127.0.0.1:1420", "../dist"};
  context.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                          "icons/icon.icns", "icons/icon.ico"};
  context.package = {kProductName, kAppVersion, "kestrane", "Kestrane",
                     "Read, compare and correct photo metadata"};
  context.default_window_icon = default_icon();
  // This copies a view, not the compressed bytes, so the records behind it must outlive the
  // context.
  context.assets = assets;
  context.capability = capability();
  return context;
}

AppContext run_context_creation(const EmbeddedAssetTable& assets) {
  return build_app_context(assets);
}

}  // namespace phorvex
