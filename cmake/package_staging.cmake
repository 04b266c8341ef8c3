# Run by CPack on the staged files before it packs them
# (CPACK_PRE_BUILD_SCRIPTS), so that a package's bytes depend on the commit
# alone:
# - the programs (CPACK_DISTANCIA_PROGRAMS, relative to the install prefix)
#   are stripped as Debian's dh_strip strips them, of the symbols and of the
#   compilers' .comment and .note;
# - every directory gets mode 0755, as Debian's dh_fixperms gives it: the
#   install creates them under the builder's umask (files get their modes
#   from the install rules);
# - SOURCE_DATE_EPOCH, when it is not set, becomes the time of the last
#   commit.  CPack then gives every file and archive member that time and
#   leaves the time out of its gzip headers.

foreach(program IN LISTS CPACK_DISTANCIA_PROGRAMS)
  execute_process(
    COMMAND ${CPACK_DISTANCIA_STRIP} --remove-section=.comment --remove-section=.note
      ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${program}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(CHMOD_RECURSE ${CPACK_TEMPORARY_INSTALL_DIRECTORY} DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git log -1 --format=%ct
    WORKING_DIRECTORY ${CPACK_DISTANCIA_SOURCE_DIR}
    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE git_failed ERROR_QUIET)
  if(git_failed OR NOT commit_time MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not set, and ${CPACK_DISTANCIA_SOURCE_DIR} "
      "has no last commit to take it from: set it to the release's time")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
endif()
message(STATUS "SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH}")
