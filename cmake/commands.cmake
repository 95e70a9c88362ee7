# bench/catalog: get_catalog through the page bridge against `sqlite3 -json` over the same
# catalog. Built with everything else, run by hand: ./build/bench_get_catalog [photos]
add_executable(bench_get_catalog ${CMAKE_SOURCE_DIR}/bench/catalog/get_catalog_bench.cc)
target_link_libraries(bench_get_catalog PRIVATE phorvex_core)
add_dependencies(bench_get_catalog phorvex_resources)
