# Run by CPack on the staged files before it packs them
# (CPACK_PRE_BUILD_SCRIPTS), so that a package's bytes depend on the commit
# alone:
# - SOURCE_DATE_EPOCH, when it is not set, becomes the time of the last
#   commit.  CPack then gives every file and archive member that time and
#   leaves the time out of its gzip headers.  A value that is not a time
#   stops the packing, as the reproducible-builds rules ask (CPack would take
#   the current time instead); so does a source tree whose last commit git
#   cannot name (not the top of a work tree, or one git will not read), with
#   git's own reason;
# - the programs (CPACK_DISTANCIA_PROGRAMS, relative to the install prefix)
#   are stripped as Debian's dh_strip strips them, of the symbols and of the
#   compilers' .comment and .note; the strip of a PE writes a time into its
#   header, SOURCE_DATE_EPOCH when set, else the clock's, so it comes after
#   the time is set, and a zip packed alone is the one tools/dist.sh packs;
# - every directory gets mode 0755, as Debian's dh_fixperms gives it: the
#   install creates them under the builder's umask (files get their modes
#   from the install rules).

# Runs git in the source tree and gives its output, or stops with git's own
# message (a "dubious ownership" refusal among them) and what to do instead.
function(source_git output_variable)
  execute_process(COMMAND git ${ARGN}
    WORKING_DIRECTORY ${CPACK_DISTANCIA_SOURCE_DIR}
    OUTPUT_VARIABLE output OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_VARIABLE error ERROR_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed)
  if(failed)
    list(JOIN ARGN " " arguments)
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not set, and \"git ${arguments}\" in "
      "${CPACK_DISTANCIA_SOURCE_DIR} failed (${failed}):\n${error}\n"
      "Set SOURCE_DATE_EPOCH to the release's time.")
  endif()
  set(${output_variable} "${output}" PARENT_SCOPE)
endfunction()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"$ENV{SOURCE_DATE_EPOCH}\", not a time: "
      "it must be the seconds since 1970-01-01 00:00 UTC, digits alone as date +%s "
      "writes them, or unset to take the time of the last commit")
  endif()
else()
  # A source tree inside some other work tree (an unpacked archive, say) is
  # not that tree's commit: its last commit is no time of this source.
  source_git(top rev-parse --show-toplevel)
  file(REAL_PATH ${CPACK_DISTANCIA_SOURCE_DIR} source_dir)
  if(NOT top STREQUAL source_dir)
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not set, and ${source_dir} is not the top of "
      "a git work tree but lies inside ${top}, whose last commit is not its own: "
      "set SOURCE_DATE_EPOCH to the release's time")
  endif()
  source_git(commit_time log -1 --format=%ct)
  set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
endif()
message(STATUS "SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH}")

foreach(program IN LISTS CPACK_DISTANCIA_PROGRAMS)
  execute_process(
    COMMAND ${CPACK_DISTANCIA_STRIP} --remove-section=.comment --remove-section=.note
      ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${program}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# A cross build's dependencies: dpkg-shlibdeps, which CPack runs after this
# script, reads the programs with the objdump of DEB_HOST_ARCH.
if(CPACK_DISTANCIA_HOST_ARCHITECTURE)
  set(ENV{DEB_HOST_ARCH} ${CPACK_DISTANCIA_HOST_ARCHITECTURE})
endif()

file(CHMOD_RECURSE ${CPACK_TEMPORARY_INSTALL_DIRECTORY} DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

