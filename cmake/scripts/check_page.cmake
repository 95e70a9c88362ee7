# Fails the build with a clear message when the page has not been built.
if(NOT EXISTS "${PAGE}")
  message(FATAL_ERROR "${PAGE} is missing: build the page first with `npm run build:ui` "
                      "(`make build` does it before the native build)")
endif()
