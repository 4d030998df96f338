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
install(PROGRAMS $<TARGET_FILE:handoff_integration>
  DESTINATION ${CMAKE_INSTALL_BINDIR}
  RENAME vesk-handoff-integration${CMAKE_EXECUTABLE_SUFFIX})
install(PROGRAMS $<TARGET_FILE:handoff_extended>
  DESTINATION ${CMAKE_INSTALL_BINDIR}
  RENAME vesk-handoff-extended${CMAKE_EXECUTABLE_SUFFIX})
install(TARGETS vesk-handoff-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS vesk vesk_stand_in RUNTIME DESTINATION ${VESK_INSTALL_KIT_DIR})
if(WIN32)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/HOW-TO-CHECK.txt.in HOW-TO-CHECK.txt @ONLY
    NEWLINE_STYLE WIN32)
  install(FILES ${PROJECT_BINARY_DIR}/HOW-TO-CHECK.txt DESTINATION .)
endif()

set(CPACK_PACKAGE_NAME vesk-handoff-kit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Handoff integration suite of vesk, with a reference build of the tool")
set(CPACK_PACKAGE_CONTACT "vesk maintainers")
set(CPACK_PACKAGE_CHECKSUM SHA256)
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
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${system})
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)
include(CPack)
