# phorvex-plugins: the preview plug-in tool (registry of preview plug-ins, per user).
add_executable(phorvex-plugins ${CMAKE_SOURCE_DIR}/app/platform/plugin_tool_main.cc)
target_link_libraries(phorvex-plugins PRIVATE phorvex_core)
# The tests run the real tool; phorvex_tests is defined after the module files.
cmake_language(DEFER CALL add_dependencies phorvex_tests phorvex-plugins)
