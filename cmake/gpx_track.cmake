# GPX track reading: expat, with namespace processing.
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
target_link_libraries(phorvex_core PUBLIC PkgConfig::EXPAT)
