# 32-bit x86 as Debian's i386 architecture compiles it: the compiler's
# default flags, so double arithmetic runs on the x87 with excess precision
# (FLT_EVAL_METHOD 2) and there is no 128-bit integer type.  The x86-64
# kernel runs the programs itself, on the real x87: they are linked to load
# the cross toolchain's C library instead of a system i386 one.
set(DISTANCIA_CROSS_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DISTANCIA_CROSS_RUN "")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-Wl,--dynamic-linker=${DISTANCIA_CROSS_ROOT}/lib/ld-linux.so.2 -Wl,-rpath,${DISTANCIA_CROSS_ROOT}/lib")
