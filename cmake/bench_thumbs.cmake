# bench/thumbs: cold get_thumbnail for 200 generated 6000 x 4000 JPEGs, six at a time, against
# `vipsthumbnail -s 480` (Debian's libvips-tools) six at a time. Built with everything else, run by
# hand: ./build/bench_thumbs [photos]
add_executable(bench_thumbs ${CMAKE_SOURCE_DIR}/bench/thumbs/thumbs_bench.cc)
target_link_libraries(bench_thumbs PRIVATE phorvex_core)
