# The two fuzz targets, built with everything else so that they cannot fall behind the code they
# exercise, and run by ctest over their saved inputs. With -DPHORVEX_LIBFUZZER=ON (clang only) they
# link libFuzzer and sanitizers, as scripts/fuzz-*.sh build them for a real fuzzing session;
# otherwise a small driver runs each saved input once.
option(PHORVEX_LIBFUZZER "Link the fuzz targets with libFuzzer (needs clang)" OFF)

add_executable(exif_data_fuzz ${CMAKE_SOURCE_DIR}/tests/fuzz/exif_data_fuzz.cc)
target_link_libraries(exif_data_fuzz PRIVATE phorvex_core)

add_executable(preview_envelope_fuzz ${CMAKE_SOURCE_DIR}/tests/fuzz/preview_envelope_fuzz.cc
  ${CMAKE_SOURCE_DIR}/quicklook/preview_records.cc ${CMAKE_SOURCE_DIR}/quicklook/exif_orientation.cc)
target_link_libraries(preview_envelope_fuzz PRIVATE phorvex_core)

foreach(target exif_data_fuzz preview_envelope_fuzz)
  if(PHORVEX_LIBFUZZER)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus_driver.cc)
  endif()
endforeach()

# "-runs=0" makes a libFuzzer build run the inputs once and stop; the driver passes over it.
add_test(NAME fuzz_exif_data_corpus
  COMMAND exif_data_fuzz -runs=0 ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus)
add_test(NAME fuzz_preview_envelope_corpus
  COMMAND preview_envelope_fuzz -runs=0 ${CMAKE_SOURCE_DIR}/tests/fuzz/preview_corpus
          ${CMAKE_SOURCE_DIR}/tests/fixtures/images/Canon1DmkIII.jpg)
set_tests_properties(fuzz_exif_data_corpus fuzz_preview_envelope_corpus PROPERTIES TIMEOUT 120)
