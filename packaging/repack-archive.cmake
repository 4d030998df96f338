# Run by cpack after it made an archive (CPACK_POST_BUILD_SCRIPTS), before
# it copies it out and sums it: a .tar.gz or .zip is packed again with its
# entries sorted by name, owned by root, dated SOURCE_DATE_EPOCH, with modes
# rwxr-xr-x or rw-r--r--, and without gzip's name and time or zip's extra
# fields (owner ids, extended times). CPack wrote them in the
# file system's listing order, owned by the user who ran it.
# Needs GNU tar and gzip; Info-ZIP's zip for a .zip.

set(epoch $ENV{SOURCE_DATE_EPOCH})

function(run)
  execute_process(COMMAND ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

function(repack_tar_gz archive unpacked)
  run(tar -xpf ${archive} -C ${unpacked})
  file(GLOB top_level RELATIVE ${unpacked} ${unpacked}/*)
  execute_process(
    COMMAND tar -cf - -C ${unpacked} --sort=name --format=gnu --owner=0 --group=0
      --numeric-owner --mtime=@${epoch} --mode=u+rwX,go=rX ${top_level}
    COMMAND gzip -9n
    OUTPUT_FILE ${archive}
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

function(repack_zip archive unpacked)
  file(ARCHIVE_EXTRACT INPUT ${archive} DESTINATION ${unpacked})
  run(chmod -R u+rwX,go=rX ${unpacked})
  run(find ${unpacked} -exec touch -h -d @${epoch} {} +)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${unpacked} ${unpacked}/*)
  list(SORT entries)
  list(JOIN entries "\n" listing)
  file(WRITE ${unpacked}.list "${listing}\n")
  file(REMOVE ${archive})
  # zip records local times: read in UTC, they are the same everywhere.
  find_program(zip zip REQUIRED)
  set(ENV{TZ} UTC0)
  execute_process(COMMAND ${zip} -X -9 -q -@ ${archive}
    WORKING_DIRECTORY ${unpacked}
    INPUT_FILE ${unpacked}.list
    COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${unpacked}.list)
endfunction()

foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  set(unpacked ${archive}.unpacked)
  file(REMOVE_RECURSE ${unpacked})
  file(MAKE_DIRECTORY ${unpacked})
  if(archive MATCHES "\\.tar\\.gz$")
    repack_tar_gz(${archive} ${unpacked})
  elseif(archive MATCHES "\\.zip$")
    repack_zip(${archive} ${unpacked})
  endif()
  file(REMOVE_RECURSE ${unpacked})
endforeach()
