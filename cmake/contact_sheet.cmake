# PDF writer of the contact sheets: libharu, which ships no pkg-config file; fontconfig finds the
# TrueType fonts that print the characters Helvetica lacks.
find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)
find_library(HPDF_LIBRARY NAMES hpdf REQUIRED)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_include_directories(phorvex_core PUBLIC ${HPDF_INCLUDE_DIR})
target_link_libraries(phorvex_core PUBLIC ${HPDF_LIBRARY} PkgConfig::FONTCONFIG)
