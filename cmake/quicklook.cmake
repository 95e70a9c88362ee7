# The preview plug-in: one shared library in the plug-in folder (build/quicklook), exporting only
# its C interface. It compiles in the application's own reading code (ExifTool command and reads,
# maker notes, images, the preview maker, the Inspector's inspect) position-independent and without the catalog, and runs
# ExifTool inside the system Perl library, which it loads at run time (never linked).
set(PHORVEX_QUICKLOOK_DIR ${CMAKE_BINARY_DIR}/quicklook)

set(PHORVEX_QL_READING_SOURCES
  ${CMAKE_SOURCE_DIR}/app/platform/paths.cc
  ${CMAKE_SOURCE_DIR}/app/platform/process_runner.cc
  ${CMAKE_SOURCE_DIR}/app/platform/quit_request.cc
  ${CMAKE_SOURCE_DIR}/app/platform/regular_file.cc
  ${CMAKE_SOURCE_DIR}/app/platform/user_messages.cc
  ${CMAKE_SOURCE_DIR}/app/platform/disk_space.cc
  ${CMAKE_SOURCE_DIR}/app/platform/mount_table.cc
  ${CMAKE_SOURCE_DIR}/app/src/inspector/inspect.cc
  ${CMAKE_SOURCE_DIR}/app/src/inspector/inspectable_files.cc
  ${CMAKE_SOURCE_DIR}/app/src/inspector/inspected_file.cc
  ${CMAKE_SOURCE_DIR}/app/src/thumbnails/preview.cc
  ${CMAKE_SOURCE_DIR}/app/src/thumbnails/preview_tag_reader.cc
  ${CMAKE_SOURCE_DIR}/app/src/thumbnails/source_image.cc)
file(GLOB PHORVEX_QL_MODULE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/app/src/core/*.cc ${CMAKE_SOURCE_DIR}/app/src/exiftool/*.cc
  ${CMAKE_SOURCE_DIR}/app/src/makernotes/*.cc ${CMAKE_SOURCE_DIR}/app/src/images/*.cc)
list(FILTER PHORVEX_QL_MODULE_SOURCES EXCLUDE REGEX "_test\\.cc$")
list(FILTER PHORVEX_QL_MODULE_SOURCES EXCLUDE REGEX "/sqlite_db\\.cc$|/huge_pages\\.cc$|/maker_notes_command\\.cc$")
list(APPEND PHORVEX_QL_READING_SOURCES ${PHORVEX_QL_MODULE_SOURCES})
file(GLOB PHORVEX_QL_CORE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/quicklook/core/*.cc)
list(FILTER PHORVEX_QL_CORE_SOURCES EXCLUDE REGEX "_test\\.cc$")

# Everything of the plug-in but its library: the plug-in's own tests link it directly.
add_library(phorvex_ql_core STATIC ${PHORVEX_QL_READING_SOURCES} ${PHORVEX_QL_CORE_SOURCES})
set_target_properties(phorvex_ql_core PROPERTIES
  POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(phorvex_ql_core PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(phorvex_ql_core PRIVATE
  PHORVEX_LOOK_CONFIG_NAME="phorvex-0.1.0.config"
  PHORVEX_SYSTEM_LIBRARY_DIR="/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}")
target_link_libraries(phorvex_ql_core PUBLIC
  PkgConfig::GLIB nlohmann_json::nlohmann_json Threads::Threads ${CMAKE_DL_LIBS}
  PkgConfig::JPEG PkgConfig::PNG PkgConfig::TIFF PkgConfig::HEIF)

add_library(phorvex_quicklook SHARED ${CMAKE_SOURCE_DIR}/quicklook/core/exports.cc)
set_target_properties(phorvex_quicklook PROPERTIES
  OUTPUT_NAME phorvex-quicklook
  LIBRARY_OUTPUT_DIRECTORY ${PHORVEX_QUICKLOOK_DIR}
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${CMAKE_SOURCE_DIR}/quicklook/core/exports.map)
target_link_libraries(phorvex_quicklook PRIVATE phorvex_ql_core)
target_link_options(phorvex_quicklook PRIVATE
  -Wl,--version-script=${CMAKE_SOURCE_DIR}/quicklook/core/exports.map -Wl,--no-undefined)

# The plug-in's own copy of the application's pinned ExifTool, found beside the library.
add_custom_command(
  OUTPUT ${PHORVEX_QUICKLOOK_DIR}/resources/exiftool/exiftool
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PHORVEX_QUICKLOOK_DIR}/resources/exiftool
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PHORVEX_QUICKLOOK_DIR}/resources/exiftool
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/node_modules/exiftool-vendored.pl/bin/exiftool
          ${PHORVEX_QUICKLOOK_DIR}/resources/exiftool/exiftool
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/node_modules/exiftool-vendored.pl/bin/lib
          ${PHORVEX_QUICKLOOK_DIR}/resources/exiftool/lib
  DEPENDS ${CMAKE_SOURCE_DIR}/node_modules/exiftool-vendored.pl/bin/exiftool
  COMMENT "Copying the bundled ExifTool into the preview plug-in folder")
add_custom_target(phorvex_quicklook_resources ALL DEPENDS ${PHORVEX_QUICKLOOK_DIR}/resources/exiftool/exiftool)
add_dependencies(phorvex_quicklook phorvex_quicklook_resources)

# The plug-in's tests are programs of their own: its set-once cells would change how later tests
# in a shared program run ExifTool. The runner's tests link the core; the C interface is tested
# through the built library, loaded as a host loads it.
include(GoogleTest)
set(PHORVEX_QL_TEST_DEFINITIONS
  PHORVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  PHORVEX_BINARY_DIR="${CMAKE_BINARY_DIR}"
  PHORVEX_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures/images"
  PHORVEX_QUICKLOOK_LIBRARY="$<TARGET_FILE:phorvex_quicklook>")
set(PHORVEX_QL_CORE_TEST_SOURCES
  ${CMAKE_SOURCE_DIR}/quicklook/core/perl_test.cc ${CMAKE_SOURCE_DIR}/quicklook/core/into_c_string_test.cc)
add_executable(phorvex_quicklook_runner_tests ${PHORVEX_QL_CORE_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/tests/test_support.cc)
target_link_libraries(phorvex_quicklook_runner_tests PRIVATE phorvex_ql_core GTest::gtest GTest::gtest_main)
target_compile_definitions(phorvex_quicklook_runner_tests PRIVATE ${PHORVEX_QL_TEST_DEFINITIONS})
add_dependencies(phorvex_quicklook_runner_tests phorvex_quicklook)
gtest_discover_tests(phorvex_quicklook_runner_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

file(GLOB PHORVEX_QL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/quicklook/core/*_test.cc)
list(REMOVE_ITEM PHORVEX_QL_TEST_SOURCES ${PHORVEX_QL_CORE_TEST_SOURCES})
add_executable(phorvex_quicklook_tests ${PHORVEX_QL_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/tests/test_support.cc)
target_link_libraries(phorvex_quicklook_tests PRIVATE phorvex_core GTest::gtest GTest::gtest_main)
target_compile_definitions(phorvex_quicklook_tests PRIVATE ${PHORVEX_QL_TEST_DEFINITIONS})
add_dependencies(phorvex_quicklook_tests phorvex_quicklook phorvex_resources)
gtest_discover_tests(phorvex_quicklook_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

# The plug-in through its C interface over copies of the sample files: ./build/bench_quicklook [files]
add_executable(bench_quicklook ${CMAKE_SOURCE_DIR}/bench/quicklook/quicklook_bench.cc ${CMAKE_SOURCE_DIR}/tests/test_support.cc)
target_include_directories(bench_quicklook PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_quicklook PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(bench_quicklook PRIVATE
  PHORVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" PHORVEX_BINARY_DIR="${CMAKE_BINARY_DIR}"
  PHORVEX_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures/images"
  PHORVEX_QUICKLOOK_LIBRARY="$<TARGET_FILE:phorvex_quicklook>")
add_dependencies(bench_quicklook phorvex_quicklook)

# The in-process runner against a bare interpreter over the same argument lists: ./build/bench_perl_runner [files]
add_executable(bench_perl_runner ${CMAKE_SOURCE_DIR}/bench/quicklook/perl_runner_bench.cc)
target_link_libraries(bench_perl_runner PRIVATE phorvex_ql_core)
target_compile_definitions(bench_perl_runner PRIVATE
  PHORVEX_BINARY_DIR="${CMAKE_BINARY_DIR}" PHORVEX_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures/images")
add_dependencies(bench_perl_runner phorvex_quicklook_resources)
