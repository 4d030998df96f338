# Two builds of one commit give archives of the same bytes, wherever and
# whenever they were made. The compiler maps the source and build
# directories away and ld's build ids hash the output's content
# (CMakeLists.txt); what CPack adds is fixed here:
# - every time in an archive (file times, gzip's header, the .deb's ar
#   members, and the stamp that strip writes into a Windows executable) is
#   SOURCE_DATE_EPOCH when cpack runs with it set, else the date of the
#   changelog's newest entry: a release's archives carry its date;
# - CPack writes a .tar.gz or a .zip in the order the file system lists the
#   staged files, owned by whoever ran it: those two are packed again,
#   sorted, owned by root (packaging/repack-archive.cmake). The .deb is
#   sorted and owned by root already.

file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_trailer
  REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- [^>]*>  " "" changelog_date "${changelog_trailer}")
execute_process(COMMAND date -u -d "${changelog_date}" +%s
  OUTPUT_VARIABLE CPACK_VESK_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE date_status)
if(NOT date_status EQUAL 0 OR NOT CPACK_VESK_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "packaging/changelog: no date in the newest entry's last line: "
    "${changelog_trailer}")
endif()

set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack-per-generator.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/repack-archive.cmake)
