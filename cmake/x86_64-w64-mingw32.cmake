# Cross build for 64-bit Windows with Debian's g++-mingw-w64-x86-64; the
# tests run under Wine (Debian's wine), in a Wine prefix inside the build
# tree, so that nothing is written to the home folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The POSIX thread model: its libstdc++ has std::mutex, which GoogleTest
# needs, where the win32 model's has not.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program links the compiler's runtime statically: it then needs no
# DLL beyond those that Windows ships, here and under Wine alike.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# The tests run under Wine, quietly, in the build tree's own prefix.  Wine's
# installers of .NET and of a browser engine are not needed, nor its desktop
# menu entries (which would go to the home folder).
set(DISTANCIA_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${DISTANCIA_WINEPREFIX} WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe= wine)
