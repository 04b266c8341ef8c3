# The toolchain of the cross builds for Linux on another processor: Debian's
# cross compilers (g++-<triple>), the target's libraries and headers under
# /usr/<triple>, and a way to run the target's programs on this machine, so
# that `ctest` checks the same results there.  DISTANCIA_PROCESSOR names the
# processor, a row of cmake/processors.txt (the presets set it), e.g.
#   cmake -B build-s390x --toolchain cmake/linux-cross.cmake -DDISTANCIA_PROCESSOR=s390x
# and the row gives the rest:
#   DISTANCIA_CROSS_TRIPLE         the GNU triple, e.g. s390x-linux-gnu
#   DISTANCIA_DEBIAN_ARCHITECTURE  Debian's name for it, the package's
#                                  Architecture
#   DISTANCIA_CROSS_ROOT           /usr/<triple>
include(${CMAKE_CURRENT_LIST_DIR}/processors.cmake)
distancia_processor("${DISTANCIA_PROCESSOR}")
# The compiler's checks configure projects of their own, which read this
# file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DISTANCIA_PROCESSOR)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${DISTANCIA_CROSS_PROCESSOR})

set(CMAKE_C_COMPILER ${DISTANCIA_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${DISTANCIA_CROSS_TRIPLE}-g++)

set(DISTANCIA_CROSS_ROOT /usr/${DISTANCIA_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${DISTANCIA_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(DISTANCIA_CROSS_RUNS MATCHES "^qemu-")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DISTANCIA_CROSS_RUNS} -L ${DISTANCIA_CROSS_ROOT})
else()
  # This machine's kernel runs the programs itself (32-bit x86 on x86-64, on
  # the real x87), through the target's own dynamic loader and C library:
  # they are linked as Debian's packages of that architecture are, so the
  # program that the package holds is the one tested.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DISTANCIA_CROSS_ROOT}/${DISTANCIA_CROSS_RUNS}
    --library-path ${DISTANCIA_CROSS_ROOT}/lib)
endif()
