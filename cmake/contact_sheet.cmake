# PDF writer of the contact sheets: libharu, which ships no pkg-config file.
find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)
find_library(HPDF_LIBRARY NAMES hpdf REQUIRED)
target_include_directories(phorvex_core PUBLIC ${HPDF_INCLUDE_DIR})
target_link_libraries(phorvex_core PUBLIC ${HPDF_LIBRARY})
