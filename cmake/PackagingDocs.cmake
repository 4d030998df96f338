# The Linux archives' documents. The .tar.gz has its README at the top; the
# .deb has it, the copyright and the changelog where Debian keeps a
# package's documents. They are components of their own, left out of a plain
# `cmake --install`: packaging/cpack-per-generator.cmake picks them per
# archive.

set(VESK_DEB_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/vesk-handoff-kit)

# One README text, with the commands as each archive's user types them.
set(KIT_WHERE "Nothing to install: unpack the archive anywhere, and run the commands
below from the folder that holds this file.")
set(KIT_BIN bin/)
set(KIT_LIBEXEC ${VESK_INSTALL_KIT_DIR})
configure_file(${PROJECT_SOURCE_DIR}/packaging/README.in archive/README @ONLY)
set(KIT_WHERE "The commands are on PATH; this package installed them in /usr/bin.")
set(KIT_BIN "")
set(KIT_LIBEXEC /usr/${VESK_INSTALL_KIT_DIR})
configure_file(${PROJECT_SOURCE_DIR}/packaging/README.in deb/README @ONLY)

install(FILES ${PROJECT_BINARY_DIR}/archive/README DESTINATION .
  COMPONENT tar_gz_only EXCLUDE_FROM_ALL)

# Debian wants the changelog compressed, without gzip's name and time (so
# the same text gives the same bytes), and its newest entry names the
# version being packaged.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^vesk-handoff-kit \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: the newest entry is not version ${PROJECT_VERSION}: "
    "${changelog_top}")
endif()
find_program(VESK_GZIP gzip REQUIRED)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog deb/changelog COPYONLY)
execute_process(COMMAND ${VESK_GZIP} -9nf ${PROJECT_BINARY_DIR}/deb/changelog
  COMMAND_ERROR_IS_FATAL ANY)

install(FILES ${PROJECT_BINARY_DIR}/deb/README ${PROJECT_SOURCE_DIR}/packaging/copyright
  ${PROJECT_BINARY_DIR}/deb/changelog.gz
  DESTINATION ${VESK_DEB_DOC_DIR} COMPONENT deb_only EXCLUDE_FROM_ALL)
# The reference tool is static on purpose: a copy of it runs anywhere.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME vesk-handoff-kit
  COMPONENT deb_only EXCLUDE_FROM_ALL)
