# Read by cpack once for each archive it makes (CPACK_PROJECT_CONFIG_FILE),
# with CPACK_GENERATOR naming that archive's kind.

# The archive's times (cmake/ReproducibleArchives.cmake).
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_VESK_SOURCE_DATE_EPOCH}")
endif()

# The kit, and the documents of this archive's kind only: components that a
# plain install leaves out (cmake/PackagingDocs.cmake).
set(documents_of_TGZ tar_gz_only)
set(documents_of_DEB deb_only)
list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 build_dir)
list(GET CPACK_INSTALL_CMAKE_PROJECTS 1 project_name)
set(CPACK_INSTALL_CMAKE_PROJECTS "${build_dir};${project_name};ALL;/")
foreach(component IN LISTS documents_of_${CPACK_GENERATOR})
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${build_dir} ${project_name} ${component} /)
endforeach()
