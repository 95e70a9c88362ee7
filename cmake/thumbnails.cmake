# Image codecs of the thumbnail cache and previews: libjpeg-turbo, libpng, libtiff, libheif.
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
target_link_libraries(phorvex_core PUBLIC PkgConfig::JPEG PkgConfig::PNG PkgConfig::TIFF PkgConfig::HEIF)
