# bench/save: saving 200 dirty photos in each write mode against one ExifTool run writing the same
# tags. Built with everything else, run by hand: ./build/bench_save [photos]
add_executable(bench_save ${CMAKE_SOURCE_DIR}/bench/save/save_bench.cc)
target_link_libraries(bench_save PRIVATE phorvex_core)
target_compile_definitions(bench_save PRIVATE
  PHORVEX_BINARY_DIR="${CMAKE_BINARY_DIR}"
  PHORVEX_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures/images")
add_dependencies(bench_save phorvex_resources)
