# Writes the presets of the processors, cmake/presets/processors.json, from
# their table, cmake/processors.txt: for each row, the configure, build, test
# and workflow presets named after it, and where it has a package the
# package-<debian> presets that make it.  The presets they inherit are in
# cmake/presets/shared.json.  The file depends on the table alone, byte for
# byte.
#   cmake -P tools/presets.cmake          writes the file
#   cmake -P tools/presets.cmake check    fails if the file is not what the
#                                         table gives (.ci/run)
cmake_minimum_required(VERSION 3.25)
get_filename_component(source_dir ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
include(${source_dir}/cmake/processors.cmake)
set(output ${source_dir}/cmake/presets/processors.json)

# json_object(variable key value...): {"key": value, ...} with each value
# as given (a string already quoted, an array or an object).
function(json_object variable)
  set(members)
  while(ARGN)
    list(POP_FRONT ARGN key value)
    list(APPEND members "\"${key}\": ${value}")
  endwhile()
  list(JOIN members ", " members)
  set(${variable} "{${members}}" PARENT_SCOPE)
endfunction()

# The steps of a workflow preset: configure, build, then `last` (test or
# package), each with the preset's name.
function(workflow variable name last)
  set(steps)
  foreach(type configure build ${last})
    json_object(step type "\"${type}\"" name "\"${name}\"")
    list(APPEND steps "${step}")
  endforeach()
  list(JOIN steps ", " steps)
  json_object(preset name "\"${name}\"" steps "[${steps}]")
  set(${variable} "${preset}" PARENT_SCOPE)
endfunction()

set(configure)
set(build)
set(test)
set(workflow)
set(package)
distancia_processor_presets(presets)
foreach(processor IN LISTS presets)
  distancia_processor(${processor})
  string(REPLACE "\"" "\\\"" description "${DISTANCIA_CROSS_DESCRIPTION}")
  json_object(cache DISTANCIA_PROCESSOR "\"${processor}\"")
  if(DISTANCIA_CROSS_RUNS MATCHES "^qemu-")
    set(tested "tests under qemu")
    set(test_base emulated)
  else()
    set(tested "tests run natively")
    set(test_base parallel)
  endif()
  json_object(entry name "\"${processor}\"" inherits "\"cross\""
    displayName "\"Cross build for ${description}, ${tested}\"" cacheVariables "${cache}")
  list(APPEND configure "${entry}")
  json_object(entry name "\"${processor}\"" configurePreset "\"${processor}\"" inherits "\"parallel\"")
  list(APPEND build "${entry}")
  json_object(entry name "\"${processor}\"" configurePreset "\"${processor}\"" inherits "\"${test_base}\"")
  list(APPEND test "${entry}")
  workflow(entry ${processor} test)
  list(APPEND workflow "${entry}")

  if(NOT DISTANCIA_CROSS_PACKAGE STREQUAL "no")
    set(name package-${DISTANCIA_DEBIAN_ARCHITECTURE})
    json_object(entry name "\"${name}\"" inherits "\"package-cross\""
      displayName "\"Release build and its Debian package for ${DISTANCIA_DEBIAN_ARCHITECTURE}\"" cacheVariables "${cache}")
    list(APPEND configure "${entry}")
    json_object(entry name "\"${name}\"" configurePreset "\"${name}\"" inherits "\"parallel\"")
    list(APPEND build "${entry}")
    json_object(entry name "\"${name}\"" configurePreset "\"${name}\"")
    list(APPEND package "${entry}")
    workflow(entry ${name} package)
    list(APPEND workflow "${entry}")
  endif()
endforeach()

# One preset a line.
string(CONCAT text "{\n"
  "  \"version\": 6,\n"
  "  \"vendor\": {\"distancia\": {\"made by\": \"cmake -P tools/presets.cmake, from cmake/processors.txt: change the table, not this file\"}},\n"
  "  \"include\": [\"shared.json\"]")
foreach(kind configure build test workflow package)
  list(JOIN ${kind} ",\n    " entries)
  string(APPEND text ",\n  \"${kind}Presets\": [\n    ${entries}\n  ]")
endforeach()
string(APPEND text "\n}\n")

if(CMAKE_ARGV3 STREQUAL "check")
  file(READ ${output} current)
  if(NOT current STREQUAL text)
    message(FATAL_ERROR "${output} is not what cmake/processors.txt gives: write it again with cmake -P tools/presets.cmake")
  endif()
  message(STATUS "${output} is what cmake/processors.txt gives")
else()
  file(WRITE ${output} "${text}")
  message(STATUS "Wrote ${output}")
endif()
