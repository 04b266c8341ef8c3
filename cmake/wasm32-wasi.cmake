# The web build: a WebAssembly module for WASI, compiled by Debian's clang
# with its wasi-libc, libc++ and compiler-rt for wasm32 (packages wasi-libc,
# libc++-dev-wasm32, libclang-rt-dev-wasm32, lld).  The module runs in the
# page's terminal (cmake/web_page.cmake makes the page) and, for the tests,
# under Node's WASI with redirected streams.
#
# Debian's WASI driver searches the host's /usr/include after the WASI
# headers, where a POSIX header that WASI lacks (termios.h) would be found
# and fail deep inside it: the system's directories are left out, and the
# WASI headers come after the compiler's own, as the driver has them.
set(CMAKE_SYSTEM_NAME WASI)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})  # Platform/WASI.cmake
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(DISTANCIA_WASI_INCLUDE /usr/include/wasm32-wasi)
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -fno-rtti -nostdlibinc \
-isystem ${DISTANCIA_WASI_INCLUDE}/c++/v1 -idirafter ${DISTANCIA_WASI_INCLUDE}")
# (The link step is given the compile flags too, and says that it does not
# use the include ones.)
set(CMAKE_EXE_LINKER_FLAGS_INIT -Wno-unused-command-line-argument)
# Nothing of the host's: a library or package found must be WASI's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A module runs under the Node runner, with the streams as given.
set(CMAKE_CROSSCOMPILING_EMULATOR node --no-warnings ${CMAKE_CURRENT_LIST_DIR}/../web/run.mjs)
