# cmake -DWORK=<dir> [-DGENERATOR=<generator>] -P run.cmake: builds the
# program of this directory from a copy in a checkout path that holds a quote,
# into a build directory that holds one, and compares the paths it prints
# with the paths; then checks that a path the literals cannot hold is refused
# when configuring. (A path holding `\` cannot be a checkout: CMake reads the
# character as a separator; a given path may hold it.)
if(NOT WORK)
  message(FATAL_ERROR "usage: cmake -DWORK=<dir> [-DGENERATOR=<generator>] -P run.cmake")
endif()
if(NOT GENERATOR)
  set(GENERATOR Ninja)
endif()
set(checkout "${WORK}/check\"out")
set(build "${checkout}/build\"dir")
set(given [[Z:\tools\a "quoted" dir\vesk.exe]])
file(REMOVE_RECURSE "${WORK}")
file(COPY "${CMAKE_CURRENT_LIST_DIR}/" DESTINATION "${checkout}/path_literal_test")
file(COPY "${CMAKE_CURRENT_LIST_DIR}/../WinePath.cmake" DESTINATION "${checkout}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${status}\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} -S "${checkout}/path_literal_test" -B "${build}" -G "${GENERATOR}" "-DGIVEN_PATH=${given}")
run(${CMAKE_COMMAND} --build "${build}")
run("${build}/print_paths")
string(REPLACE "/" "\\" wine "Z:${build}/print_paths")
set(want "${build}/print_paths\n${given}\n${wine}\n")
if(NOT out STREQUAL want)
  message(FATAL_ERROR "the program printed\n${out}\ninstead of\n${want}")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${checkout}/path_literal_test" -B "${WORK}/refused" -G "${GENERATOR}"
    "-DGIVEN_PATH=/a)vesk_path\"b"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0 OR NOT out MATCHES "cannot be compiled")
  message(FATAL_ERROR "a path holding the raw literal's end was not refused:\n${out}")
endif()
file(REMOVE_RECURSE "${WORK}")
