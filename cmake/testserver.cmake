# phorvex-testserver: the core, the dispatcher and the embedded page behind a loopback HTTP server
# with a recording shell, driven by the browser tests (tests/e2e) and benchmarks.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
file(GLOB PHORVEX_TESTSERVER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/server/*.cc)
list(FILTER PHORVEX_TESTSERVER_SOURCES EXCLUDE REGEX "_test\\.cc$")
add_executable(phorvex-testserver ${PHORVEX_TESTSERVER_SOURCES})
target_link_libraries(phorvex-testserver PRIVATE phorvex_assets phorvex_core PkgConfig::HTTPLIB)
add_dependencies(phorvex-testserver phorvex_resources)
