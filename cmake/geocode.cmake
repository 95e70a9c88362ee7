# Reverse geocoding over HTTPS with libcurl; the tests' loopback HTTPS server (cpp-httplib built
# with OpenSSL) and the certificates they make need OpenSSL.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(phorvex_core PUBLIC PkgConfig::CURL)
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET openssl)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# phorvex_tests is declared after the module files; link it once it exists.
cmake_language(DEFER CALL target_link_libraries phorvex_tests PRIVATE PkgConfig::HTTPLIB PkgConfig::OPENSSL)
