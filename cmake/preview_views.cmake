# The preview plug-in's views: decoding the core's answer, the metadata panel and the photo view,
# drawn with cairo and pango (no GTK), built position-independent for the plug-in library.
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo cairo)
file(GLOB PREVIEW_VIEW_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/quicklook/*.cc)
list(FILTER PREVIEW_VIEW_SOURCES EXCLUDE REGEX "_test\\.cc$")
add_library(phorvex_preview_views STATIC ${PREVIEW_VIEW_SOURCES})
set_target_properties(phorvex_preview_views PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(phorvex_preview_views PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(phorvex_preview_views PUBLIC PkgConfig::PANGOCAIRO nlohmann_json::nlohmann_json phorvex_core)
cmake_language(DEFER CALL target_link_libraries phorvex_tests PRIVATE phorvex_preview_views)
