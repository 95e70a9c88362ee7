// The capability: which shell facilities a page may call, and from which windows. One set of
// permissions is granted to the windows "main" and "inspector" and to no other window; the URL
// opener is scoped to "mailto:", "tel:", "http://" and "https://" addresses. The window label
// checked is always the one the shell knows for the calling page, never one the page claims.
// Pure data and functions; thread-safe.
#pragma once

#include <array>
#include <string_view>

namespace phorvex {

inline constexpr std::array<std::string_view, 2> kCapabilityWindows = {"main", "inspector"};

// The shell facilities pages may call ("dialog.open", "opener.open_url", ...).
inline constexpr std::array<std::string_view, 8> kAllowedShellFacilities = {
    "dialog.open",  "dialog.save", "opener.open_url", "opener.open_path",
    "opener.reveal", "app.version", "window.label", "dialog.message"};

inline constexpr std::array<std::string_view, 4> kOpenerUrlScope = {"mailto:", "tel:", "http://",
                                                                     "https://"};

bool capability_covers_window(std::string_view window_label);
bool capability_allows(std::string_view window_label, std::string_view facility);
// True when `url` starts with one of the opener's URL patterns (letter case as written).
bool opener_url_in_scope(std::string_view url);
// True for a "mailto:" address that asks the mail program to attach a file (an "attach" or
// "attachment" field, in any letter case or percent-encoded): a page must not be able to send
// the user's files away through a link.
bool mailto_attaches_file(std::string_view url);

}  // namespace phorvex
