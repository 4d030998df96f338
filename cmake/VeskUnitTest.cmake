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
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main
    nlohmann_json::nlohmann_json)
  vesk_test_compile_settings(${name})
  set(properties LABELS ${ARG_LABEL})
  if(ARG_LABEL STREQUAL "stress")
    # Races between many processes with time margins, which tests running
    # at the same time would eat into: these run alone.
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # Under Wine a process start costs about a second of CPU: the executable
    # runs once, as one test, and its output names any failing case.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ${properties})
  elseif(VESK_UNIT_TEST_SHARDS GREATER 0)
    # A sanitizer build's executables start slowly (their shadow memory):
    # a few GoogleTest shards each, not a process per case, halve what the
    # unit tests cost there; each shard's output names any failing case.
    math(EXPR last "${VESK_UNIT_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}.shard${shard} COMMAND ${name})
      set_tests_properties(${name}.shard${shard} PROPERTIES ${properties}
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${VESK_UNIT_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      NO_PRETTY_VALUES
      DISCOVERY_TIMEOUT 30
      PROPERTIES ${properties})
  endif()
endfunction()

# vesk_test_compile_settings(<target>)
# How a test executable's own files are compiled (those of the unit tests,
# and of the suite's whole-suite tests and fault matrix): unoptimised, not
# instrumented, with the tests' one precompiled header. Every test includes
# GoogleTest, most the JSON reader: their headers are compiled once.
function(vesk_test_compile_settings target)
  _vesk_unit_test_flags(${target})
  _vesk_unit_test_pch()
  target_precompile_headers(${target} REUSE_FROM vesk_unit_test_pch)
endfunction()

# The flags of a test's own files, which its precompiled header shares.
function(_vesk_unit_test_flags target)
  # Tests check behaviour, not speed: unoptimised, they compile in about
  # two thirds of the time. The code under test keeps the build's flags.
  target_compile_options(${target} PRIVATE -O0)
  # A sanitizer build instruments the code under test; a test file's own
  # tables and fixtures compile a third faster without it.
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
  endif()
endfunction()

# The one precompiled header of the unit tests, made once per build tree with
# their flags: each test reuses it rather than parsing GoogleTest and the
# JSON reader again.
function(_vesk_unit_test_pch)
  if(TARGET vesk_unit_test_pch)
    return()
  endif()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/unit_test_pch.cpp
    CONTENT "// The unit tests' precompiled header is made with this file.\n")
  add_library(vesk_unit_test_pch STATIC ${PROJECT_BINARY_DIR}/unit_test_pch.cpp)
  target_link_libraries(vesk_unit_test_pch PRIVATE GTest::gtest nlohmann_json::nlohmann_json)
  _vesk_unit_test_flags(vesk_unit_test_pch)
  target_precompile_headers(vesk_unit_test_pch PRIVATE <gtest/gtest.h> <nlohmann/json.hpp>
    <filesystem> <string> <vector>)
endfunction()
