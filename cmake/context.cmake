# The application context (identity, capability, embedded page assets) joins the core library.
file(GLOB PHORVEX_CONTEXT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/context/*.cc)
list(FILTER PHORVEX_CONTEXT_SOURCES EXCLUDE REGEX "_test\\.cc$")
list(FILTER PHORVEX_CONTEXT_SOURCES EXCLUDE REGEX "_main\\.cc$")
target_sources(phorvex_core PRIVATE ${PHORVEX_CONTEXT_SOURCES})
