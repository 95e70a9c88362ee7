# phorvex-testserver: the core, the dispatcher and the embedded page behind a loopback HTTP server
# with a recording shell, driven by the browser tests (tests/e2e) and benchmarks.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
file(GLOB PHORVEX_TESTSERVER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/server/*.cc)
list(FILTER PHORVEX_TESTSERVER_SOURCES EXCLUDE REGEX "_test\\.cc$")
add_executable(phorvex-testserver ${PHORVEX_TESTSERVER_SOURCES})
target_link_libraries(phorvex-testserver PRIVATE phorvex_assets phorvex_core PkgConfig::HTTPLIB)
add_dependencies(phorvex-testserver phorvex_resources)

# TERM, INT and HUP end the server through its normal way out, which removes its folder.
add_test(NAME testserver_signals
  COMMAND ${CMAKE_SOURCE_DIR}/tests/smoke/testserver_signals.sh $<TARGET_FILE:phorvex-testserver>
          ${CMAKE_SOURCE_DIR}/tests/fixtures/images/Canon.jpg)
set_tests_properties(testserver_signals PROPERTIES TIMEOUT 120)
