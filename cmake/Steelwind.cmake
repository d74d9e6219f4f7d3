# Shared build settings for every target of the project.

# Warnings are errors in CI's eyes: keep the build warning-free.
set(SW_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
    -Wimplicit-fallthrough)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND SW_WARNINGS -Wshadow=local)
  # g++ 12 at -O3 reports "literal" + std::string&& inside libstdc++ as an
  # overlapping memcpy (GCC bug 105651), a false positive in every Release build.
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND SW_WARNINGS -Wno-restrict)
  endif()
endif()

if(SW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# sw_library(name SOURCES ... DEPS ... [SYSTEM_DEPS ...])
# An engine or game library; its headers are included as "engine/<module>/x.h".
function(sw_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${SW_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# sw_test_suite(name LABEL unit|play|slow SOURCES ... LIBS ...)
# One test executable per module; CTest sees every TEST() in it.
function(sw_test_suite name)
  cmake_parse_arguments(A "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT A_LABEL)
    set(A_LABEL unit)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${SW_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} sw_testing GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    PROPERTIES LABELS ${A_LABEL} ENVIRONMENT "SW_CONTENT_DIR=${CMAKE_SOURCE_DIR}/content"
    DISCOVERY_TIMEOUT 60)
endfunction()
