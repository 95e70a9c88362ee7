# bench/import: import_folder over 2,000 generated JPEGs with EXIF and 400 raw files against one
# `exiftool -j -g -n -r` over the same folder. Built with everything else, run by hand:
# ./build/bench_import [jpegs] [raws]
add_executable(bench_import ${CMAKE_SOURCE_DIR}/bench/import/import_bench.cc)
target_link_libraries(bench_import PRIVATE phorvex_core)
target_compile_definitions(bench_import PRIVATE
  PHORVEX_BINARY_DIR="${CMAKE_BINARY_DIR}"
  PHORVEX_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures/images")
add_dependencies(bench_import phorvex_resources)
