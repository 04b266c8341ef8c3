# Run by CPack after it has made the Debian package (CPACK_POST_BUILD_SCRIPTS):
# the package is packed once more by dpkg-deb, as Debian's own packages are,
# so that its bytes depend on its files alone.  CPack's own .deb depends on
# the build machine twice:
# - its Installed-Size adds up the st_size of the staged files and
#   directories, and a directory's st_size is the file system's (4096 on
#   ext4, a few dozen bytes on tmpfs);
# - the modes in the headers of its ar members are those of the files it
#   wrote them from, under the umask of cpack.
# Installed-Size becomes what dpkg-gencontrol counts for a package's tree:
# each file (or symbolic link) its size in KiB rounded up, each directory 1.
# dpkg-deb writes the members in Debian's order, each with mode 0644, owner
# root and the time SOURCE_DATE_EPOCH (package_staging.cmake has set it), and
# the tar entries sorted by name, owned by root, no newer than that time.
# The file list, the modes and the control fields stay CPack's, but for the
# architecture qualifiers of a cross build's Depends.

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)

  set(kibibytes 1)  # the root directory
  file(GLOB_RECURSE entries LIST_DIRECTORIES true ${tree}/*)
  foreach(entry IN LISTS entries)
    if(IS_SYMLINK ${entry})
      file(READ_SYMLINK ${entry} target)
      string(LENGTH "${target}" size)
    elseif(IS_DIRECTORY ${entry})
      set(size 1)
    else()
      file(SIZE ${entry} size)
    endif()
    math(EXPR kibibytes "${kibibytes} + (${size} + 1023) / 1024")
  endforeach()

  execute_process(COMMAND dpkg-deb --control ${package} ${tree}/DEBIAN COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${tree}/DEBIAN/control control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kibibytes}\n"
    sized_control "${control}")
  if(sized_control STREQUAL control)
    message(FATAL_ERROR "CPack's control file has no Installed-Size to replace:\n${control}")
  endif()
  # A cross build's dependencies name the target's architecture, as packages
  # this machine would install: on the target they are the plain names.
  if(NOT sized_control MATCHES "(^|\n)Architecture: ([a-z0-9]+)\n")
    message(FATAL_ERROR "CPack's control file names no Architecture:\n${control}")
  endif()
  set(architecture ${CMAKE_MATCH_2})
  if(sized_control MATCHES "(^|\n)Depends: [^\n]*")
    set(depends_line "${CMAKE_MATCH_0}")
    string(REPLACE ":${architecture} " " " plain_depends_line "${depends_line}")
    string(REPLACE "${depends_line}" "${plain_depends_line}" sized_control "${sized_control}")
  endif()
  file(WRITE ${tree}/DEBIAN/control "${sized_control}")

  execute_process(
    COMMAND dpkg-deb --root-owner-group -Z${CPACK_DEBIAN_COMPRESSION_TYPE} --build ${tree} ${package}
    OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
  message(STATUS "${package}: packed by dpkg-deb, Installed-Size ${kibibytes}")
endforeach()
