# Run by CPack after it has made a zip (CPACK_POST_BUILD_SCRIPTS): the zip is
# packed once more from the same staged files, in the order of their names,
# so that its bytes depend on its files alone.  CPack adds the files in the
# order the file system lists the staging directory (on ext4 its hash order,
# on tmpfs the reverse of their creation), so one commit gave two zips.
# cmake -E tar writes the entries in the order given, every time
# SOURCE_DATE_EPOCH (package_staging.cmake has set it), the modes those of
# the install rules (the staging script has opened the directories), and
# the owner the packer's, in each entry's UID/GID field, which
# zip_owner.pl then makes 0, so that the builder's user is no part of the
# zip either.  An entry's MS-DOS date and time are local time: packed in UTC,
# they are the same in whatever time zone the zip is packed.

set(ENV{TZ} UTC)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.zip$")
    continue()
  endif()
  # The entries' paths start at the folder that holds the zip's top folder,
  # when the zip has one.
  set(base ${CPACK_TEMPORARY_DIRECTORY})
  if(CPACK_INCLUDE_TOPLEVEL_DIRECTORY)
    get_filename_component(base ${CPACK_TEMPORARY_DIRECTORY} DIRECTORY)
  endif()
  file(GLOB_RECURSE entries RELATIVE ${base} ${CPACK_TEMPORARY_DIRECTORY}/*)
  list(SORT entries)
  file(REMOVE ${package})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${package} --format=zip -- ${entries}
    WORKING_DIRECTORY ${base} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND perl ${CPACK_DISTANCIA_SOURCE_DIR}/cmake/zip_owner.pl ${package} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
