# One static library per folder, built from every .cpp in it; the tests in
# <folder>/tests/ form one GoogleTest binary run as one CTest test.
function(trelmoskar_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
  endif()
endfunction()

# How long one test binary may run (seconds); a sanitizer build, several
# times slower, gives its tests longer. The processes a test starts learn it
# from TRELMOSKAR_TEST_TIMEOUT as their own life limit.
set(TRELMOSKAR_TEST_TIMEOUT 900 CACHE STRING "Time limit of one test binary in seconds")

# STATIONS: the binary runs several stations as processes against the record
# engine's real lock limits; two such binaries never run at once, so that
# neither waits out a limit because the other holds the processors.
# NOQT: the binary has no window system and no Qt on its link line: the
# plain test support (platform/io/testsupport) and a test main of its own.
function(trelmoskar_tests name)
  cmake_parse_arguments(ARG "STATIONS;NOQT" "" "DEPS" ${ARGN})
  if(NOT TRELMOSKAR_TESTS)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(ARG_NOQT)
    add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/platform/io/testsupport/main/test_main.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} iotestsupport GTest::gtest GTest::gmock)
  else()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} testsupport GTest::gtest GTest::gmock)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;TRELMOSKAR_SOURCE_DIR=${PROJECT_SOURCE_DIR};TRELMOSKAR_TEST_TIMEOUT=${TRELMOSKAR_TEST_TIMEOUT}"
    TIMEOUT ${TRELMOSKAR_TEST_TIMEOUT})
  if(ARG_STATIONS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK stations)
  endif()
endfunction()

# A libFuzzer target built from the given sources with clang, only when asked
# for and when clang is installed (never by default, never run by the tests):
#   cmake --build build --target <name> && build/fuzz/<name> <corpus directory>
function(trelmoskar_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  find_program(CLANGXX_PROGRAM NAMES clang++ clang++-14)
  if(NOT CLANGXX_PROGRAM)
    return()
  endif()
  set(fuzzer ${CMAKE_BINARY_DIR}/fuzz/${name})
  add_custom_command(
    OUTPUT ${fuzzer}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz
    COMMAND ${CLANGXX_PROGRAM} -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I${PROJECT_SOURCE_DIR}
            ${ARG_SOURCES} -o ${fuzzer}
    DEPENDS ${ARG_SOURCES} ${ARG_DEPENDS}
    COMMENT "Building the fuzzer ${name} with clang")
  add_custom_target(${name} DEPENDS ${fuzzer})
endfunction()
