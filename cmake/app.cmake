# The desktop application: the GTK shell and the program entry.
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
file(GLOB_RECURSE PHORVEX_GTK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/platform/gtk/*.cc)
list(FILTER PHORVEX_GTK_SOURCES EXCLUDE REGEX "_test\\.cc$")
add_executable(phorvex ${PHORVEX_GTK_SOURCES})
target_link_libraries(phorvex PRIVATE phorvex_assets phorvex_core PkgConfig::GTK PkgConfig::WEBKIT)
add_dependencies(phorvex phorvex_resources)

# Desktop smoke test: the real application under Xvfb with its own D-Bus session.
add_test(NAME desktop_smoke
  COMMAND ${CMAKE_SOURCE_DIR}/tests/smoke/desktop_smoke.sh $<TARGET_FILE:phorvex>
          ${CMAKE_SOURCE_DIR}/test-artifacts)
# Several starts of the application one after another: 75 to 140 s on a quiet machine and more
# than three minutes under load. The script's waits for the page's reports have deadlines of their own.
set_tests_properties(desktop_smoke PROPERTIES TIMEOUT 600)

# Answers that come long after their call, then the main window closed and opened again, three
# times. Run by hand with "valgrind" as a third argument to have memcheck watch the application.
add_test(NAME late_answer_smoke
  COMMAND ${CMAKE_SOURCE_DIR}/tests/smoke/late_answer_smoke.sh $<TARGET_FILE:phorvex>
          ${CMAKE_SOURCE_DIR}/test-artifacts)
# Three answers held 16 s each: about a minute on a quiet machine.
set_tests_properties(late_answer_smoke PROPERTIES TIMEOUT 600)

# The command line: --version, --help and an unknown option, without a display.
add_test(NAME command_line
  COMMAND ${CMAKE_SOURCE_DIR}/tests/smoke/command_line.sh $<TARGET_FILE:phorvex> ${PROJECT_VERSION})
set_tests_properties(command_line PROPERTIES TIMEOUT 60)

# The drop target the desktop smoke test drags a tile onto.
add_executable(phorvex-drop-target ${CMAKE_SOURCE_DIR}/tests/smoke/drop_target.cc)
target_link_libraries(phorvex-drop-target PRIVATE PkgConfig::GTK)
add_dependencies(phorvex phorvex-drop-target)

# The desktop entries as scripts/install-desktop.sh installs them, and the defaults GIO gives.
add_test(NAME desktop_entries
  COMMAND ${CMAKE_SOURCE_DIR}/tests/smoke/desktop_entries.sh ${CMAKE_BINARY_DIR})
set_tests_properties(desktop_entries PROPERTIES TIMEOUT 300)
