# vesk_unit_test(<name> SOURCES ... LIBS ... [LABEL label])
# One GoogleTest executable of the project's own unit tests, each test case a
# CTest test labelled `unit` (or LABEL; a `stress` test runs alone), or under
# an emulator one test per executable. Nothing without VESK_BUILD_TESTS, and
# no `unit` one without VESK_BUILD_UNIT_TESTS.
# Discovery runs at test time, so a cross build never starts a target
# executable while building.
function(vesk_unit_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT VESK_BUILD_TESTS OR (ARG_LABEL STREQUAL "unit" AND NOT VESK_BUILD_UNIT_TESTS))
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  # Tests check behaviour, not speed: unoptimised, they compile in about
  # two thirds of the time. The code under test keeps the build's flags.
  target_compile_options(${name} PRIVATE -O0)
  # Every test file includes GoogleTest; compiled one by one, from three
  # files on, compiling its header once pays.
  list(LENGTH ARG_SOURCES source_count)
  if(NOT CMAKE_UNITY_BUILD AND source_count GREATER_EQUAL 3)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
  endif()
  set(properties LABELS ${ARG_LABEL})
  if(ARG_LABEL STREQUAL "stress")
    # Races between many processes with time margins, which tests running
    # at the same time would eat into: these run alone.
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  # A sanitizer build instruments the code under test; a test file's own
  # tables and fixtures compile a third faster without it.
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    target_compile_options(${name} PRIVATE -fno-sanitize=all)
  endif()
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # Under Wine a process start costs about a second of CPU: the executable
    # runs once, as one test, and its output names any failing case.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ${properties})
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      NO_PRETTY_VALUES
      DISCOVERY_TIMEOUT 30
      PROPERTIES ${properties})
  endif()
endfunction()
