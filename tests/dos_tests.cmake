# The DOS build's tests, run from this machine: the program's size and its
# code, the program in DOSBox (headless, each test one session under a
# timeout) with redirected streams beside the POSIX build of the same
# sources and at DOSBox's console, and the runtime's helpers built for this
# machine against its compiler and C library.

# The test tool that DOSBox runs around the program (dos_tool.cpp).
add_executable(dos_tool dos_tool.cpp)
distancia_strict_warnings(dos_tool)
distancia_dos_program(dos_tool DOSTOOL.COM)

# The program as the host's compiler builds it from the same sources, and
# the runtime's host tests: a build tree has one compiler, and this one's is
# the DOS one, so they come from a build of their own (ExternalProject).
include(ExternalProject)
ExternalProject_Add(dos_host
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_CURRENT_BINARY_DIR}/host
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDISTANCIA_TESTS=OFF -DDISTANCIA_DOS_HOST_TESTS=ON
    -DDISTANCIA_DOS_ARENA_RESERVE=${DISTANCIA_DOS_ARENA_RESERVE} -DDISTANCIA_DOS_ARENA_MINIMUM=${DISTANCIA_DOS_ARENA_MINIMUM}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)
set(host ${CMAKE_CURRENT_BINARY_DIR}/host)

# The scripts run DOSBox from PATH: without it the configuration stops.
find_program(DISTANCIA_DOSBOX dosbox REQUIRED)
set(dos_programs ${DISTANCIA_DOS_PROGRAM} ${PROJECT_BINARY_DIR}/DOSTOOL.COM)

add_test(NAME dos_program_size
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/dos_size_test.sh ${DISTANCIA_DOS_PROGRAM} 32768)
add_test(NAME dos_program_has_no_x87_instruction
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/no_x87_test.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:distancia>)
add_test(NAME dos_x87_check_reads_every_code_section
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/no_x87_check_test.sh ${CMAKE_OBJDUMP} ${CMAKE_OBJCOPY}
    $<TARGET_FILE:distancia>)
add_test(NAME redirected_under_dosbox
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/redirected_dos_test.sh ${DISTANCIA_DOS_PROGRAM} ${host}/distancia
    ${PROJECT_SOURCE_DIR}/fuzz/corpus)
# At DOSBox's console: keys put into the BIOS keyboard buffer first, the
# screen read from video memory afterwards; and the start-up with less
# memory than 64 KiB.
foreach(part screen colours modes keys answers long_lines line_input raw_console redirected_output)
  add_test(NAME ${part}_at_the_dos_console
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/console_dos_test.sh ${part} ${dos_programs})
endforeach()
add_test(NAME dos_start_in_short_memory
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/console_dos_test.sh memory ${dos_programs})
add_test(NAME dos_runtime_on_host COMMAND ${host}/dos_runtime_test)
add_test(NAME dos_arena_on_host COMMAND ${host}/dos_arena_test)
set_tests_properties(redirected_under_dosbox dos_runtime_on_host dos_arena_on_host PROPERTIES TIMEOUT 300)
