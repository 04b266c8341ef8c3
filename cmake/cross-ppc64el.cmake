# Little-endian POWER under user-mode qemu: long double is IBM
# double-double, and GCC contracts a*b+c into a fused multiply-add by
# default.
set(DISTANCIA_CROSS_TRIPLE powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(DISTANCIA_DEBIAN_ARCHITECTURE ppc64el)
set(DISTANCIA_CROSS_RUN qemu-ppc64le -L /usr/${DISTANCIA_CROSS_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
