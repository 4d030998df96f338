# Cross build for Windows x86-64 with MinGW-w64 (POSIX thread model), whose
# executables run under Wine through cmake/wine-run.
#
# Target libraries that the project finds with find_package (GoogleTest, the
# JSON headers) live in a prefix of their own, VESK_WINDOWS_DEPS, filled by
# scripts/windows-stage; nothing from the build machine's /usr is taken.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)

# Fully static executables: libgcc, libstdc++ and winpthread are linked in,
# so an .exe runs without any MinGW DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

if(NOT VESK_WINDOWS_DEPS)
  get_filename_component(VESK_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps" ABSOLUTE)
endif()
# Try-compile projects read this file again; they must see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VESK_WINDOWS_DEPS)

# Headers and libraries come from the MinGW sysroot and the deps prefix only;
# programs (compilers, tools) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple} "${VESK_WINDOWS_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Target executables (tests, test discovery) run under Wine in a prefix of
# this build tree's own.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run;${CMAKE_BINARY_DIR}/wineprefix")
