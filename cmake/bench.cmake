# Benchmarks under bench/: built with everything else, run by hand (bench/README.md).
# phorvex_bench(NAME SOURCE [EXIFTOOL]): EXIFTOOL gives the program the build folder (for the
# bundled ExifTool script) and the sample images.
function(phorvex_bench name source)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/${source})
  target_link_libraries(${name} PRIVATE phorvex_core)
  if("EXIFTOOL" IN_LIST ARGN)
    target_compile_definitions(${name} PRIVATE
      PHORVEX_BINARY_DIR="${CMAKE_BINARY_DIR}"
      PHORVEX_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures/images")
    add_dependencies(${name} phorvex_resources)
  endif()
endfunction()

# Reading a 100,000-photo catalog into the page's snapshot text, beside the sqlite3 command-line
# shell printing the same columns as JSON: ./build/bench_catalog [photos]
phorvex_bench(bench_catalog bench/catalog/catalog_bench.cc)

# import_folder over 2,000 generated JPEGs with EXIF and 400 raw files against one
# `exiftool -j -g -n -r` over the same folder: ./build/bench_import [jpegs] [raws]
phorvex_bench(bench_import bench/import/import_bench.cc EXIFTOOL)

# read_batch over generated JPEGs and replicated raw samples against one ExifTool run over the
# same files: ./build/bench_read [jpegs] [raws]
phorvex_bench(bench_read bench/read/read_bench.cc EXIFTOOL)

# Saving 200 dirty photos in each write mode against one ExifTool run writing the same tags:
# ./build/bench_save [photos]
phorvex_bench(bench_save bench/save/save_bench.cc EXIFTOOL)

# Exporting 200 photos with the GPS strip and with "everything" against one ExifTool run writing
# stripped copies of the same files with the same arguments: ./build/bench_export [photos]
phorvex_bench(bench_export bench/export/export_bench.cc EXIFTOOL)

# Cold get_thumbnail for 200 generated 6000 x 4000 JPEGs, six at a time, against
# `vipsthumbnail -s 480` (Debian's libvips-tools) six at a time: ./build/bench_thumbs [photos]
phorvex_bench(bench_thumbs bench/thumbs/thumbs_bench.cc)

# trash_photos and restore_trashed over 2,000 photos of one folder (half with sidecars) against
# `gio trash` on the same files plus sqlite3 running the same DELETEs: ./build/bench_trash [photos]
phorvex_bench(bench_trash bench/trash/trash_bench.cc)
# Lists of 1,000,000 ids to the commands taking ids through the page bridge on a command thread,
# with an edit sent meanwhile, against decoding the same argument text: ./build/bench_lists [photos]
phorvex_bench(bench_lists bench/lists/lists_bench.cc)
# load_gpx_track over a generated 1,000,000-point track against a bare expat pass and
# `xmllint --stream`, then geotagging 10,000 photos through the page bridge:
# ./build/bench_gpx [points] [photos]
phorvex_bench(bench_gpx bench/gpx/gpx_bench.cc)
# generate_contact_sheet over 1,000 photos with cached thumbnails (grid and table) against
# `img2pdf` over the same thumbnail files, then a cold grid: ./build/bench_contact_sheet [photos]
phorvex_bench(bench_contact_sheet bench/contact_sheet/contact_sheet_bench.cc)

# rename_photos over 10,000 photos (half with sidecars) in each write mode with the real ExifTool
# against one ExifTool run recording the names: ./build/bench_rename [photos]
phorvex_bench(bench_rename bench/rename/rename_bench.cc EXIFTOOL)
# The ExifTool pool: get_maker_notes' read on a warm pool against one ExifTool process, and the
# pool's resident memory at full size: ./build/bench_pool [runs]
phorvex_bench(bench_pool bench/exiftool/pool_bench.cc EXIFTOOL)

# inspect_file through the command bridge over 200 handed-over files (generated JPEGs with EXIF
# and raw sample copies) against one `exiftool -j -g -n FILE` per file: ./build/bench_inspect
phorvex_bench(bench_inspect bench/inspect/inspect_bench.cc EXIFTOOL)

# A bare WebKitGTK window on the test server's page over HTTP, started by
# bench/webview/bench.mjs beside the application: bench_webview_http URL SCRIPT REPORT
add_executable(bench_webview_http ${CMAKE_SOURCE_DIR}/bench/webview/webview_http_bench.cc)
target_link_libraries(bench_webview_http PRIVATE PkgConfig::GTK PkgConfig::WEBKIT)
