# Contact sheets are drawn on a cairo PDF surface, their texts laid out by Pango (fontconfig finds
# a font for every script); a face whose glyphs need a second text is opened again with FreeType.
pkg_check_modules(SHEET_PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo pangoft2 cairo-pdf cairo-ft fontconfig freetype2)
target_link_libraries(phorvex_core PUBLIC PkgConfig::SHEET_PANGOCAIRO)
