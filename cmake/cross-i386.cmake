# 32-bit x86 as Debian's i386 architecture compiles it: the compiler's
# default flags, so double arithmetic runs on the x87 with excess precision
# (FLT_EVAL_METHOD 2) and there is no 128-bit integer type.  The x86-64
# kernel runs the programs itself, on the real x87, through the cross
# toolchain's own dynamic loader and C library: the programs are linked as
# Debian's i386 packages are, so the one the package holds is the one tested.
set(DISTANCIA_CROSS_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DISTANCIA_DEBIAN_ARCHITECTURE i386)
set(DISTANCIA_CROSS_RUN /usr/${DISTANCIA_CROSS_TRIPLE}/lib/ld-linux.so.2 --library-path /usr/${DISTANCIA_CROSS_TRIPLE}/lib)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
