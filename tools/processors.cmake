# Prints the rows of the processors' table, cmake/processors.txt, one a
# line as they stand, as its one reader (cmake/processors.cmake) takes them:
# the shell scripts read the table through it (.ci/run, tools/dist.sh,
# tests/packages/dist_test.sh), so that they find the rows that CMake
# finds.  Fails, writing nothing, on a line that is not a row as the table's
# header writes one.
#   cmake -P tools/processors.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(source_dir ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
include(${source_dir}/cmake/processors.cmake)
distancia_processor_rows(rows)
list(JOIN rows "\n" text)
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${text}" COMMAND_ERROR_IS_FATAL ANY)
