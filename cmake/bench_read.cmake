# bench/read: read_batch over generated JPEGs and replicated raw samples against one ExifTool run
# over the same files. Built with everything else, run by hand: ./build/bench_read [jpegs] [raws]
add_executable(bench_read ${CMAKE_SOURCE_DIR}/bench/read/read_bench.cc)
target_link_libraries(bench_read PRIVATE phorvex_core)
target_compile_definitions(bench_read PRIVATE
  PHORVEX_BINARY_DIR="${CMAKE_BINARY_DIR}"
  PHORVEX_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures/images")
add_dependencies(bench_read phorvex_resources)
