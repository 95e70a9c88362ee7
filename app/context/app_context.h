// AppContext: the compiled-in configuration the shell needs before it starts: who the
// application is, the window created at start, the asset scope, the page's build locations, the
// bundle icons, the package information, the default window icon, the embedded page and the
// capability. Built once per process by build_app_context (on the context-creation thread through
// run_context_creation) and read-only afterwards.
// Thread-safety: immutable after construction; share it freely.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/context/capability.h"
#include "app/context/embedded_asset_table.h"

namespace phorvex {

struct WindowConfig {
  std::string label;
  std::string url;  // the page inside the application scheme
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool create_at_start = true, visible = true, focus = true, focusable = true;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true, shadow = true;
  bool file_drop_enabled = false;  // drag-and-drop is left to the page
  bool center = false, fullscreen = false, maximized = false, transparent = false;
  bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
  bool skip_taskbar = false, content_protected = false, accept_first_mouse = false;
  bool incognito = false, zoom_hotkeys_enabled = false, browser_extensions_enabled = false;
};

struct SecurityConfig {
  bool content_security_policy = false;  // none
  bool asset_scheme_enabled = true;
  std::vector<std::string> asset_scope;  // "$APPDATA/thumbnails/*"
};

struct BuildConfig {
  std::string dev_url;       // development builds only
  std::string frontend_dist;  // relative to the native project folder
};

struct PackageInfo {
  std::string product_name, version, crate_name, authors, description;
};

struct WindowIcon {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

struct CapabilityConfig {
  std::string identifier;
  std::vector<std::string> windows;
  std::vector<std::string> permissions;  // the shell facilities pages may call
  std::vector<std::string> opener_url_scope;
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  SecurityConfig security;
  BuildConfig build;
  std::vector<std::string> bundle_icons;
  PackageInfo package;
  WindowIcon default_window_icon;
  EmbeddedAssetTable assets;
  CapabilityConfig capability;

  const WindowConfig* window(const std::string& label) const;
};

AppContext build_app_context(const EmbeddedAssetTable& assets);
// The body of the context-creation thread: builds the context once and hands it back.
AppContext run_context_creation(const EmbeddedAssetTable& assets);

}  // namespace phorvex
