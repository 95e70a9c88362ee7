# The application context (identity, capability, embedded page assets) joins the core library;
# the built page itself (ui/dist) is compressed into the library `phorvex_assets` at build time,
# linked only by the programs that serve the page.
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)

file(GLOB PHORVEX_CONTEXT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/context/*.cc)
list(FILTER PHORVEX_CONTEXT_SOURCES EXCLUDE REGEX "_test\\.cc$")
list(FILTER PHORVEX_CONTEXT_SOURCES EXCLUDE REGEX "_main\\.cc$")
target_sources(phorvex_core PRIVATE ${PHORVEX_CONTEXT_SOURCES})
target_link_libraries(phorvex_core PUBLIC PkgConfig::BROTLI)

add_executable(phorvex_embed_assets ${CMAKE_SOURCE_DIR}/app/context/embed_assets_main.cc)
target_link_libraries(phorvex_embed_assets PRIVATE PkgConfig::BROTLI)

# The page is built by `npm run build:ui` (the Makefile runs it before this build). Checked on
# every build so a missing page fails with a clear message instead of a missing-rule error.
set(PHORVEX_UI_DIST ${CMAKE_SOURCE_DIR}/ui/dist)
set(PHORVEX_PAGE_ASSETS_CC ${CMAKE_BINARY_DIR}/generated/embedded_page_assets.cc)
add_custom_target(phorvex_page_check
  COMMAND ${CMAKE_COMMAND} -DPAGE=${PHORVEX_UI_DIST}/index.html -P ${CMAKE_SOURCE_DIR}/cmake/scripts/check_page.cmake
  VERBATIM)
file(GLOB_RECURSE PHORVEX_UI_DIST_FILES CONFIGURE_DEPENDS ${PHORVEX_UI_DIST}/*)
add_custom_command(
  OUTPUT ${PHORVEX_PAGE_ASSETS_CC}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND phorvex_embed_assets ${PHORVEX_UI_DIST} ${PHORVEX_PAGE_ASSETS_CC}
  DEPENDS phorvex_embed_assets ${PHORVEX_UI_DIST}/index.html ${PHORVEX_UI_DIST_FILES}
  COMMENT "Embedding the built page (ui/dist)"
  VERBATIM)
add_library(phorvex_assets STATIC ${PHORVEX_PAGE_ASSETS_CC})
target_link_libraries(phorvex_assets PUBLIC phorvex_core)
add_dependencies(phorvex_assets phorvex_page_check)
