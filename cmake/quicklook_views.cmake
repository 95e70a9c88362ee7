# The preview plug-in's views and controller: decoding the core's answer, the metadata panel and
# the photo view drawn with cairo and pango (no GTK). Compiled once, position-independent, into
# the plug-in library and into the native tests.
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo cairo)
file(GLOB PREVIEW_VIEW_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/quicklook/*.cc)
list(FILTER PREVIEW_VIEW_SOURCES EXCLUDE REGEX "_test\\.cc$")
# The controller calls the core's C functions, so it lives in the plug-in library only.
set(PREVIEW_CONTROLLER_SOURCES
  ${CMAKE_SOURCE_DIR}/quicklook/preview_reader.cc
  ${CMAKE_SOURCE_DIR}/quicklook/preview_controller.cc
  ${CMAKE_SOURCE_DIR}/quicklook/controller_exports.cc)
list(REMOVE_ITEM PREVIEW_VIEW_SOURCES ${PREVIEW_CONTROLLER_SOURCES})
add_library(phorvex_preview_views OBJECT ${PREVIEW_VIEW_SOURCES})
set_target_properties(phorvex_preview_views PROPERTIES
  POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(phorvex_preview_views PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(phorvex_preview_views PUBLIC PkgConfig::PANGOCAIRO PkgConfig::GLIB nlohmann_json::nlohmann_json)

# The preferences file is written the way every user file is.
target_sources(phorvex_ql_core PRIVATE ${CMAKE_SOURCE_DIR}/app/src/editing/text_file.cc)
target_sources(phorvex_quicklook PRIVATE $<TARGET_OBJECTS:phorvex_preview_views> ${PREVIEW_CONTROLLER_SOURCES})
target_link_libraries(phorvex_quicklook PRIVATE PkgConfig::PANGOCAIRO)
cmake_language(DEFER CALL target_link_libraries phorvex_tests PRIVATE phorvex_preview_views)

# The preview host: loads the plug-in registered for this user and shows one file in a window, or
# writes it as PNG or as a text description.
add_executable(phorvex-preview ${CMAKE_SOURCE_DIR}/quicklook/host/phorvex_preview_main.cc)
target_link_libraries(phorvex-preview PRIVATE phorvex_core PkgConfig::GTK ${CMAKE_DL_LIBS})
add_dependencies(phorvex-preview phorvex_quicklook)
# The host's tests run the built program with the built plug-in.
cmake_language(DEFER CALL add_dependencies phorvex_tests phorvex-preview)

# The host's window under Xvfb, with a screenshot kept for people to look at.
add_test(NAME preview_window_smoke
  COMMAND ${CMAKE_SOURCE_DIR}/tests/smoke/preview_window_smoke.sh $<TARGET_FILE:phorvex-preview>
          ${PHORVEX_QUICKLOOK_DIR} ${CMAKE_SOURCE_DIR}/tests/fixtures/images/Canon1DmkIII.jpg
          ${CMAKE_SOURCE_DIR}/test-artifacts)
set_tests_properties(preview_window_smoke PROPERTIES TIMEOUT 120)

# "Phorvex Preview" under Open With for every photo type, registered in a fresh home.
add_test(NAME preview_open_with
  COMMAND ${CMAKE_SOURCE_DIR}/tests/smoke/preview_open_with.sh ${CMAKE_BINARY_DIR})
# More than a hundred GIO runs: minutes on a loaded machine.
set_tests_properties(preview_open_with PROPERTIES TIMEOUT 300)

# TERM, INT and HUP once the plug-in has run ExifTool: the host closes and leaves no folder.
add_test(NAME preview_signals
  COMMAND ${CMAKE_SOURCE_DIR}/tests/smoke/preview_signals.sh $<TARGET_FILE:phorvex-preview>
          ${PHORVEX_QUICKLOOK_DIR} ${CMAKE_SOURCE_DIR}/tests/fixtures/images/Canon.jpg)
set_tests_properties(preview_signals PROPERTIES TIMEOUT 180)
