# The DOS programs: linked to ELF with the .COM layout of src/dos/com.ld and
# the runtime of src/dos/, then made flat by objcopy.

# The runtime: start-up, the C functions, the 64-bit division and bit-scan
# helpers and the soft-float comparison helpers.  An object library, so that every helper
# is there for the link whatever the order; --gc-sections drops the unused.
add_library(distancia_dos_runtime OBJECT
  src/dos/start.cpp
  src/dos/c_library.cpp
  src/dos/arena.cpp
  src/dos/integer_division.cpp
  src/dos/bit_scan.cpp
  src/dos/float_comparison.cpp
)
target_include_directories(distancia_dos_runtime PUBLIC src)
distancia_strict_warnings(distancia_dos_runtime)

# The memory budget of the program's 64 KiB segment, each size once here:
# the linker script checks the image against it (as symbols, --defsym),
# the start-up enforces it (as macros), and the arena's host test measures
# the exact comparison against it (tests/dos/CMakeLists.txt passes it on).
#   DISTANCIA_DOS_STACK_RESERVE   the stack below the top of the segment:
#                                 what the deepest call chain of the
#                                 dialogue needs, with room to spare
#   DISTANCIA_DOS_ARENA_MINIMUM   the least arena, below which the start-up
#                                 ends the program before anything is
#                                 written
#   DISTANCIA_DOS_ARENA_RESERVE   the least arena that the image must leave
#                                 with the whole segment: what the exact
#                                 comparison takes for exponents down to
#                                 -36,000, the README's promise
set(DISTANCIA_DOS_STACK_RESERVE 4096)
set(DISTANCIA_DOS_ARENA_MINIMUM 16384)
set(DISTANCIA_DOS_ARENA_RESERVE 31552)
target_compile_definitions(distancia_dos_runtime PRIVATE
  DISTANCIA_DOS_STACK_RESERVE=${DISTANCIA_DOS_STACK_RESERVE}
  DISTANCIA_DOS_ARENA_MINIMUM=${DISTANCIA_DOS_ARENA_MINIMUM})

set(DISTANCIA_DOS_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/src/dos/com.ld)

# distancia_dos_program(target com_name): makes the executable `target`
# (target.elf, with its link map target.map) a .COM program, and puts the
# flat image in the build tree's top as com_name.
function(distancia_dos_program target com_name)
  target_link_libraries(${target} PRIVATE distancia_dos_runtime)
  target_link_options(${target} PRIVATE -Wl,-T,${DISTANCIA_DOS_LINKER_SCRIPT}
    -Wl,--defsym,stack_reserve=${DISTANCIA_DOS_STACK_RESERVE}
    -Wl,--defsym,arena_minimum=${DISTANCIA_DOS_ARENA_MINIMUM}
    -Wl,--defsym,arena_reserve=${DISTANCIA_DOS_ARENA_RESERVE}
    -Wl,-Map,$<TARGET_FILE_DIR:${target}>/${target}.map)
  set_target_properties(${target} PROPERTIES SUFFIX .elf LINK_DEPENDS ${DISTANCIA_DOS_LINKER_SCRIPT})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${target}> ${PROJECT_BINARY_DIR}/${com_name}
    BYPRODUCTS ${PROJECT_BINARY_DIR}/${com_name}
    VERBATIM)
endfunction()

# The program, 8.3 as DOS names it: the first eight letters of its name.
set(DISTANCIA_DOS_PROGRAM ${PROJECT_BINARY_DIR}/DISTANCI.COM)
distancia_dos_program(distancia DISTANCI.COM)
