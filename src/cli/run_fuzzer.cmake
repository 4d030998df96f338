# Runs the parser's fuzzer briefly over a scratch copy of the seed corpus.
# cmake -DFUZZER=<exe> -DSEEDS=<dir> -DWORK=<dir> -P run_fuzzer.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${FUZZER} ${WORK} ${SEEDS} -max_total_time=20 -timeout=5 -rss_limit_mb=2048
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cli_fuzzer failed with ${result}")
endif()
