# The DOS runtime's helpers compiled for this machine and checked against
# its compiler's operators and comparisons and its C library (the dos
# preset's tree builds this tree as its host part and runs them).
find_package(GTest REQUIRED)

add_executable(dos_runtime_test
  ${CMAKE_CURRENT_LIST_DIR}/dos_runtime_test.cpp
  ${PROJECT_SOURCE_DIR}/src/dos/integer_division.cpp
  ${PROJECT_SOURCE_DIR}/src/dos/bit_scan.cpp
  ${PROJECT_SOURCE_DIR}/src/dos/float_comparison.cpp)
target_include_directories(dos_runtime_test PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(dos_runtime_test PRIVATE GTest::gtest_main)
# As on DOS: the byte functions' loops stay loops.
target_compile_options(dos_runtime_test PRIVATE -fno-tree-loop-distribute-patterns)
distancia_strict_warnings(dos_runtime_test)

# The arena, and the division past -308 with malloc served by it.
add_executable(dos_arena_test
  ${CMAKE_CURRENT_LIST_DIR}/dos_arena_test.cpp
  ${PROJECT_SOURCE_DIR}/src/dos/arena.cpp)
target_include_directories(dos_arena_test PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(dos_arena_test PRIVATE distancia_core GTest::gtest_main)
# The DOS build's memory budget, which it passes on (tests/dos/CMakeLists.txt).
foreach(size DISTANCIA_DOS_ARENA_RESERVE DISTANCIA_DOS_ARENA_MINIMUM)
  if(NOT ${size})
    message(FATAL_ERROR "${size} comes from the DOS build (cmake/dos_program.cmake)")
  endif()
  target_compile_definitions(dos_arena_test PRIVATE ${size}=${${size}})
endforeach()
distancia_strict_warnings(dos_arena_test)
