# Writes the source revision header for the version line: cmake -DSOURCE_DIR=... -DOUTPUT=... -P WriteRevision.cmake
# The file is rewritten only when the revision changed, so an unchanged checkout rebuilds nothing.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND git rev-parse HEAD WORKING_DIRECTORY ${SOURCE_DIR}
  OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT revision MATCHES "^[0-9a-f]+$")
  set(revision "0000000000000000000000000000000000000000")
endif()
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT "#define DWEN_SOURCE_REVISION \"@revision@\"\n" @ONLY)
