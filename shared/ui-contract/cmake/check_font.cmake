# Stops the build when an embedded face is not the pinned file.
#   cmake -D FILE=<path> -D SHA256=<hex> -D SOURCE=<what to install> -P check_font.cmake
if(NOT EXISTS "${FILE}")
  message(FATAL_ERROR "${FILE} is missing: ${SOURCE}")
endif()
file(SHA256 "${FILE}" got)
if(NOT got STREQUAL SHA256)
  message(FATAL_ERROR "${FILE} has SHA-256 ${got}, not the pinned ${SHA256} "
                      "(shared/ui-contract/data/fonts/SOURCES.md): ${SOURCE}")
endif()
