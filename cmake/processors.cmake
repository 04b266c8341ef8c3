# The table of processors (processors.txt, beside this file) for the CMake
# code that reads it: the cross toolchain file and the presets' generator.

set(DISTANCIA_PROCESSOR_TABLE ${CMAKE_CURRENT_LIST_DIR}/processors.txt)

# distancia_processor_presets(variable): the presets of the table's rows, in
# the table's order.
function(distancia_processor_presets variable)
  file(STRINGS ${DISTANCIA_PROCESSOR_TABLE} rows REGEX "^[^# ]")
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
# Stops, naming the table's presets, where no row has that preset, and on a
# row that has not every column.
function(distancia_processor preset)
  set(rows)
  if(preset MATCHES "^[^# ]+$")
    file(STRINGS ${DISTANCIA_PROCESSOR_TABLE} rows REGEX "^${preset} ")
  endif()
  if(NOT rows)
    distancia_processor_presets(presets)
    list(JOIN presets ", " presets)
    message(FATAL_ERROR "No processor \"${preset}\" in ${DISTANCIA_PROCESSOR_TABLE} (DISTANCIA_PROCESSOR names one): it has ${presets}")
  endif()
  list(GET rows 0 row)
  if(NOT row MATCHES "^[^ ]+ +([^ ]+) +([^ ]+) +([^ ]+) +([^ ]+) +(release|yes|no) +([^ ].*)$")
    message(FATAL_ERROR "The row of ${preset} in ${DISTANCIA_PROCESSOR_TABLE} has not its seven columns: ${row}")
  endif()
  set(DISTANCIA_CROSS_TRIPLE ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(DISTANCIA_CROSS_PROCESSOR ${CMAKE_MATCH_2} PARENT_SCOPE)
  set(DISTANCIA_DEBIAN_ARCHITECTURE ${CMAKE_MATCH_3} PARENT_SCOPE)
  set(DISTANCIA_CROSS_RUNS ${CMAKE_MATCH_4} PARENT_SCOPE)
  set(DISTANCIA_CROSS_PACKAGE ${CMAKE_MATCH_5} PARENT_SCOPE)
  set(DISTANCIA_CROSS_DESCRIPTION "${CMAKE_MATCH_6}" PARENT_SCOPE)
endfunction()
