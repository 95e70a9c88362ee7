# bench/catalog: reading a 100,000-photo catalog into the page's snapshot text, beside the sqlite3
# command-line shell printing the same columns as JSON. Built with everything else, run by hand:
# ./build/bench_catalog [photos]
add_executable(bench_catalog ${CMAKE_SOURCE_DIR}/bench/catalog/catalog_bench.cc)
target_link_libraries(bench_catalog PRIVATE phorvex_core)
