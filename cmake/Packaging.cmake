# What `cmake --install` puts where, and the release archives CPack makes of
# it: a .tar.gz and a .deb on Linux, a .zip from the Windows build. Each runs
# from wherever it is unpacked: the scenario executables find the kit's
# programs from their own folder.
#
#   bin/vesk-handoff-check              both sets against one tool, a JUnit report
#   bin/vesk-handoff-integration        the twenty scenarios
#   bin/vesk-handoff-extended           the extended set
#   libexec/vesk-handoff-kit/vesk       the reference tool, the sets' default
#   libexec/vesk-handoff-kit/vesk_stand_in
#   HOW-TO-CHECK.txt                    (Windows) how to check a vesk.exe
#   README                              (.tar.gz) how to check a vesk
#   share/doc/vesk-handoff-kit/         (.deb) README, copyright, changelog.gz
#
# Every executable is stripped, and two builds of one commit give the same
# bytes wherever they were built: see cmake/ReproducibleArchives.cmake.

# Directories an install makes are rwxr-xr-x whatever the umask: a
# group-writable directory in a .deb is an error to Debian's tools.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The scenario executables keep their build-tree names (handoff_integration)
# and are installed as files under the kit's names. An install's stripping
# (cmake --install --strip, CPACK_STRIP_FILES) covers installed targets only,
# so these are stripped here, the way CMake strips a target.
foreach(set integration extended)
  set(installed_name vesk-handoff-${set}${CMAKE_EXECUTABLE_SUFFIX})
  install(PROGRAMS $<TARGET_FILE:handoff_${set}>
    DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${installed_name})
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\"
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${installed_name}\"
    COMMAND_ERROR_IS_FATAL ANY)
endif()")
endforeach()
install(TARGETS vesk-handoff-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS vesk vesk_stand_in RUNTIME DESTINATION ${VESK_INSTALL_KIT_DIR})
if(WIN32)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/HOW-TO-CHECK.txt.in HOW-TO-CHECK.txt @ONLY
    NEWLINE_STYLE WIN32)
  install(FILES ${PROJECT_BINARY_DIR}/HOW-TO-CHECK.txt DESTINATION .)
else()
  include(PackagingDocs)
endif()

set(CPACK_PACKAGE_NAME vesk-handoff-kit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Handoff integration suite of vesk, with a reference build of the tool")
set(CPACK_PACKAGE_DESCRIPTION
  "The twenty handoff scenarios and an extended set check a build of vesk:
its start-up handoff to a newer copy, listener polls and their relays.
vesk-handoff-check runs both sets against one tool and writes one JUnit
report; a statically linked reference build of vesk is the sets' default.")
set(CPACK_PACKAGE_CONTACT "vesk maintainers <maintainers@vesk.invalid>")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_VERBATIM_VARIABLES TRUE)
# Release archives carry no debug information.
set(CPACK_STRIP_FILES TRUE)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(system windows-x86_64)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(system linux-x86_64)
  # vesk-handoff-kit_<version>_amd64.deb. The scenario executables use the C
  # and C++ runtimes of the system they were built on (Debian 12); the
  # reference tool is static.
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${system})
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)
include(ReproducibleArchives)
include(CPack)
