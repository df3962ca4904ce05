# Writes the commit the bench's own layer is built from into OUTPUT, at every
# build and only when it changed: a version read at configure time would go
# stale with the next commit.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -P source_version.cmake
execute_process(COMMAND git describe --always --dirty --abbrev=12
                WORKING_DIRECTORY "${SOURCE_DIR}"
                OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0 OR version STREQUAL "")
  set(version "unknown (no git)")
endif()
set(text "#define NUMBENCH_SOURCE_VERSION \"${version}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
