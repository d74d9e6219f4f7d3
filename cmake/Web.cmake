# The web bundle and its browser tests, built alongside the native game.
#
# SW_WEB (on when emscripten and Chromium are installed, off for sanitizer
# builds) builds the bundle into <build>/web/site with scripts/web-build on
# every build (its own ninja decides what is out of date) and adds the CTest
# test "web.browser_suite" (label web), which plays it in headless Chromium.
set(_sw_web_default OFF)
if(EXISTS /usr/bin/emcmake AND EXISTS /usr/bin/chromium AND NOT SW_SANITIZE)
  set(_sw_web_default ON)
endif()
option(SW_WEB "Build the web bundle and run its browser tests" ${_sw_web_default})

if(SW_WEB)
  find_program(SW_NODE node REQUIRED)
  add_custom_target(web_bundle ALL
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/web-build ${CMAKE_BINARY_DIR}/web
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    USES_TERMINAL
    COMMENT "Building the web bundle")
  add_test(NAME web.browser_suite
    COMMAND ${SW_NODE} --test ${CMAKE_SOURCE_DIR}/web/tests/browser_suite.mjs
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(web.browser_suite PROPERTIES
    LABELS web TIMEOUT 600 RUN_SERIAL ON
    ENVIRONMENT "SW_WEB_SITE=${CMAKE_BINARY_DIR}/web/site;SW_WEB_OUT=${CMAKE_BINARY_DIR}/web/screenshots")
endif()
