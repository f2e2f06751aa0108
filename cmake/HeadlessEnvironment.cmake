# CONSOLE_HEADLESS_ENVIRONMENT: the ENVIRONMENT of tests that run the console's programs, the variables of
# scripts/headless.env (SDL without display or sound card, Mesa's software renderer giving a true ES 2.0
# context, ALSA's null device) as scripts/headless-environment gives them to scripts/env.sh too.
execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/headless-environment
  OUTPUT_VARIABLE console_headless_lines RESULT_VARIABLE console_headless_status)
if(NOT console_headless_status EQUAL 0)
  message(FATAL_ERROR "scripts/headless-environment failed (its line above says why)")
endif()
string(STRIP "${console_headless_lines}" console_headless_lines)
string(REPLACE "\n" ";" CONSOLE_HEADLESS_ENVIRONMENT "${console_headless_lines}")
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/scripts/headless.env ${CMAKE_SOURCE_DIR}/scripts/alsa-null.conf
  ${CMAKE_SOURCE_DIR}/scripts/headless-environment)
