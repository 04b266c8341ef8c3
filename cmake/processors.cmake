# The table of processors (processors.txt, beside this file) for the CMake
# code that reads it: the cross toolchain file, the presets' generator, and
# tools/processors.cmake, through which the shell scripts (.ci/run,
# tools/dist.sh, tests/packages/dist_test.sh) take its rows.  The table's
# one reader, so that every user of it finds the same rows, and none of them
# a row that the others skip.

set(DISTANCIA_PROCESSOR_TABLE ${CMAKE_CURRENT_LIST_DIR}/processors.txt)

# A row, as the table's header writes it: seven fields from the line's first
# character on, separated by runs of spaces; the six first made of letters,
# digits and - _ . / +, the sixth release, yes or no; the seventh the rest of
# the line, without a tab or a semicolon (CMake's list separator).
set(DISTANCIA_PROCESSOR_ROW
  "^([A-Za-z0-9_./+-]+) +([A-Za-z0-9_./+-]+) +([A-Za-z0-9_./+-]+) +([A-Za-z0-9_./+-]+) +([A-Za-z0-9_./+-]+) +(release|yes|no) +([^ \t;][^\t;]*)$")

# distancia_processor_rows(variable): the table's rows, in its order.  Stops
# at a line that is neither empty, nor a comment (# in its first column),
# nor such a row, naming the line by its number; and at a preset that two
# rows name.
function(distancia_processor_rows variable)
  file(STRINGS ${DISTANCIA_PROCESSOR_TABLE} lines)
  set(rows)
  set(presets)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(NOT line MATCHES "${DISTANCIA_PROCESSOR_ROW}")
      message(FATAL_ERROR "Line ${number} of ${DISTANCIA_PROCESSOR_TABLE} is not a row of seven fields "
        "separated by spaces, as the table's header writes one: \"${line}\"")
    endif()
    # list(FIND), not IN_LIST: a script that includes this file (cmake -P)
    # may have set no policies, and IN_LIST needs CMP0057.
    list(FIND presets "${CMAKE_MATCH_1}" named_before)
    if(NOT named_before EQUAL -1)
      message(FATAL_ERROR "Line ${number} of ${DISTANCIA_PROCESSOR_TABLE} names the preset ${CMAKE_MATCH_1} again")
    endif()
    list(APPEND presets ${CMAKE_MATCH_1})
    list(APPEND rows "${line}")
  endforeach()
  set(${variable} "${rows}" PARENT_SCOPE)
endfunction()

# distancia_processor_presets(variable): the presets of the table's rows, in
# the table's order.
function(distancia_processor_presets variable)
  distancia_processor_rows(rows)
  set(presets)
  foreach(row IN LISTS rows)
    string(REGEX MATCH "^[^ ]+" preset "${row}")
    list(APPEND presets ${preset})
  endforeach()
  set(${variable} ${presets} PARENT_SCOPE)
endfunction()

# distancia_processor(preset): the row of that preset, in the caller's scope:
#   DISTANCIA_CROSS_TRIPLE         triple
#   DISTANCIA_CROSS_PROCESSOR      processor
#   DISTANCIA_DEBIAN_ARCHITECTURE  debian
#   DISTANCIA_CROSS_RUNS           runs
#   DISTANCIA_CROSS_PACKAGE        package: release, yes or no
#   DISTANCIA_CROSS_DESCRIPTION    the rest
# Stops, naming the table's presets, where no row has that preset, and as
# distancia_processor_rows does on a malformed table.
function(distancia_processor preset)
  distancia_processor_rows(rows)
  foreach(row IN LISTS rows)
    string(REGEX MATCH "${DISTANCIA_PROCESSOR_ROW}" row "${row}")
    if(CMAKE_MATCH_1 STREQUAL preset)
      set(DISTANCIA_CROSS_TRIPLE ${CMAKE_MATCH_2} PARENT_SCOPE)
      set(DISTANCIA_CROSS_PROCESSOR ${CMAKE_MATCH_3} PARENT_SCOPE)
      set(DISTANCIA_DEBIAN_ARCHITECTURE ${CMAKE_MATCH_4} PARENT_SCOPE)
      set(DISTANCIA_CROSS_RUNS ${CMAKE_MATCH_5} PARENT_SCOPE)
      set(DISTANCIA_CROSS_PACKAGE ${CMAKE_MATCH_6} PARENT_SCOPE)
      set(DISTANCIA_CROSS_DESCRIPTION "${CMAKE_MATCH_7}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  distancia_processor_presets(presets)
  list(JOIN presets ", " presets)
  message(FATAL_ERROR "No processor \"${preset}\" in ${DISTANCIA_PROCESSOR_TABLE} (DISTANCIA_PROCESSOR names one): it has ${presets}")
endfunction()
