# Contact sheets are drawn on a cairo PDF surface, their texts laid out by Pango (fontconfig finds
# a font for every script).
pkg_check_modules(SHEET_PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo cairo-pdf)
target_link_libraries(phorvex_core PUBLIC PkgConfig::SHEET_PANGOCAIRO)
