# Runs at test time (a TEST_INCLUDE_FILES script, or the test file that
# scripts/check-tool writes): asks a scenario executable for its scenarios
# and adds one CTest test per scenario, named exactly like it, labelled
# `label`; with a fourth argument, the scenarios check the tool it names
# (--tool). An ignored scenario reports itself skipped.
function(vesk_add_scenario_tests suite emulator label)
  set(tool_option)
  if(ARGC GREATER 3)
    set(tool_option "--tool=${ARGV3}")
  endif()
  if(NOT EXISTS "${suite}")
    get_filename_component(executable "${suite}" NAME_WE)
    add_test(${executable}_NOT_BUILT "${suite}")
    return()
  endif()
  execute_process(COMMAND ${emulator} "${suite}" --gtest_list_tests
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not list the scenarios of ${suite}: ${status}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^  ([A-Za-z0-9_]+)")
      set(name "${CMAKE_MATCH_1}")
      add_test(${name} ${emulator} "${suite}" --gtest_filter=${name} ${tool_option})
      set_tests_properties(${name} PROPERTIES
        LABELS ${label}
        SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
    endif()
  endforeach()
endfunction()
