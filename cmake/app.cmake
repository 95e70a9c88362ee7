# The desktop application: the GTK shell and the program entry.
file(GLOB_RECURSE PHORVEX_GTK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/platform/gtk/*.cc)
list(FILTER PHORVEX_GTK_SOURCES EXCLUDE REGEX "_test\\.cc$")
add_executable(phorvex ${PHORVEX_GTK_SOURCES})
target_link_libraries(phorvex PRIVATE phorvex_core)
add_dependencies(phorvex phorvex_resources)
