# vesk_target_path_literal(<var> <target>)
# Sets <var> to the path of <target>'s executable as the text of a C string
# literal, for compile definitions that tell a test where a program is.
#
# A cross build for Windows runs its programs under Wine, so the path is
# given as Windows programs see it: Wine maps the build machine's / to drive
# Z:, and the separators are backslashes (doubled in the literal).
function(vesk_target_path_literal var target)
  if(NOT (WIN32 AND CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine"))
    set(${var} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
    return()
  endif()
  # Worked out here rather than from $<TARGET_FILE>, whose value only exists
  # at generation time, where no text can be replaced in it.
  get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT dir)
    get_target_property(dir ${target} BINARY_DIR)
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  string(REPLACE "/" "\\\\" windows_path "Z:${dir}/${name}${CMAKE_EXECUTABLE_SUFFIX}")
  set(${var} "${windows_path}" PARENT_SCOPE)
endfunction()
