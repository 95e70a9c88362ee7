// The page's Content-Security-Policy: scripts only from the app: scheme; styles from app: and
// the web-font service's style sheets; fonts from the font service; images from app:, the
// thumbnail scheme asset:, data:, blob: and the map tile service; connections to app: and the
// update host. Inline style attributes stay allowed (map markers and clusters set them).
// Thread-safety: constants and a pure function.
#pragma once

#include <string>
#include <string_view>

namespace phorvex {

inline constexpr const char* kContentSecurityPolicy =
    "default-src app:; "
    "script-src app:; "
    "style-src app: 'unsafe-inline' https://fonts.googleapis.com; "
    "font-src https://fonts.gstatic.com; "
    "img-src app: asset: data: blob: https://tile.openstreetmap.org "
    "https://*.tile.openstreetmap.org; "
    "connect-src app: https://phorvex.app; "
    "object-src 'none'; base-uri 'none'; form-action 'none'";

// Where the page and the thumbnails come from. In the application these are the app: and asset:
// schemes; the browser tests serve the same page and thumbnails from one loopback origin, so
// there both are 'self' and every other rule of the policy stays as it ships.
struct PageSources {
  std::string_view page = "app:";
  std::string_view thumbnails = "asset:";
};
inline constexpr PageSources kLoopbackSources{"'self'", "'self'"};

// kContentSecurityPolicy with its "app:" and "asset:" sources replaced by `sources`; a source
// named twice in a directive is written once.
std::string content_security_policy(const PageSources& sources = {});

// `html` with the policy as a <meta http-equiv> right after <head> (at the very start when the
// document has no <head> tag), so it holds before anything in the document loads.
std::string with_content_security_policy(std::string_view html, const PageSources& sources = {});

}  // namespace phorvex
