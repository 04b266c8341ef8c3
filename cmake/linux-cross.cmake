# What every cross build for Linux on another processor shares: Debian's
# cross compilers (g++-<triple>), the target's libraries and headers under
# /usr/<triple>, and a way to run the target's programs on this machine, so
# that `ctest` checks the same results there.  The including file sets
#   DISTANCIA_CROSS_TRIPLE   the GNU triple, e.g. s390x-linux-gnu
#   CMAKE_SYSTEM_PROCESSOR   the processor
#   DISTANCIA_DEBIAN_ARCHITECTURE  Debian's name for it, the package's
#                            Architecture
#   DISTANCIA_CROSS_RUN      the command that runs a target program
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${DISTANCIA_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${DISTANCIA_CROSS_TRIPLE}-g++)

set(DISTANCIA_CROSS_ROOT /usr/${DISTANCIA_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${DISTANCIA_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${DISTANCIA_CROSS_RUN})
