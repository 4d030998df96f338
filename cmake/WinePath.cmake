# Paths compiled into tests and fixtures, which tell them where a program is.
#
# Each function sets a variable to text that, put between double quotes, is a
# C++ string literal of the path: NAME="${var}" in a compile definition or a
# generated source. The path is not escaped (the text of $<TARGET_FILE> only
# exists at generation time, where no text can be replaced in it) but set in
# a raw string literal between two empty ones, which the compiler joins:
#
#   "" R"vesk_path(/a "quoted" \ path)vesk_path" ""
#
# so a path may hold `"` and `\`. One that holds the raw literal's end,
# `)vesk_path"`, is refused when configuring.

# vesk_path_literal(<var> <path>)
# <var>: the literal text of <path>, a path known when configuring.
function(vesk_path_literal var path)
  _vesk_refuse_raw_literal_end("${path}" "${path}")
  set(${var} "\" R\"vesk_path(${path})vesk_path\" \"" PARENT_SCOPE)
endfunction()

# vesk_target_path_literal(<var> <target>)
# <var>: the literal text of the path of <target>'s executable.
#
# A cross build for Windows runs its programs under Wine, so the path is
# given as Windows programs see it: Wine maps the build machine's / to drive
# Z:, and the separators are backslashes.
function(vesk_target_path_literal var target)
  # Worked out from the target's properties as $<TARGET_FILE> will be.
  get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT dir)
    get_target_property(dir ${target} BINARY_DIR)
  endif()
  if(NOT (WIN32 AND CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine"))
    _vesk_refuse_raw_literal_end("${dir}" "the directory of ${target}")
    set(${var} "\" R\"vesk_path($<TARGET_FILE:${target}>)vesk_path\" \"" PARENT_SCOPE)
    return()
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  string(REPLACE "/" "\\" windows_path "Z:${dir}/${name}${CMAKE_EXECUTABLE_SUFFIX}")
  vesk_path_literal(literal "${windows_path}")
  set(${var} "${literal}" PARENT_SCOPE)
endfunction()

function(_vesk_refuse_raw_literal_end text what)
  string(FIND "${text}" ")vesk_path\"" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${what}: a path holding ')vesk_path\"' cannot be compiled into a test; "
      "move the checkout or the tool elsewhere")
  endif()
endfunction()

# vesk_relative_target_path_literal(<var> <target> <from-dir>)
# <var>: the literal text of the path of <target>'s executable relative to
# <from-dir>, with `/` separators (which Windows takes too): a program that
# finds another from its own folder holds no path of the build machine.
function(vesk_relative_target_path_literal var target from_dir)
  get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT dir)
    get_target_property(dir ${target} BINARY_DIR)
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  file(RELATIVE_PATH relative "${from_dir}" "${dir}/${name}${CMAKE_EXECUTABLE_SUFFIX}")
  vesk_path_literal(literal "${relative}")
  set(${var} "${literal}" PARENT_SCOPE)
endfunction()
