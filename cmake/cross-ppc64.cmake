# Big-endian 64-bit POWER under user-mode qemu: byte order as on s390x, with
# another float unit; long double is IBM double-double, and GCC contracts
# a*b+c into a fused multiply-add by default.
set(DISTANCIA_CROSS_TRIPLE powerpc64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64)
set(DISTANCIA_DEBIAN_ARCHITECTURE ppc64)
set(DISTANCIA_CROSS_RUN qemu-ppc64 -L /usr/${DISTANCIA_CROSS_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
