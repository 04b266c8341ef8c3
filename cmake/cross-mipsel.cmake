# 32-bit little-endian MIPS (o32) under user-mode qemu: doubles are split
# across register pairs, and older cores encode a quiet NaN the other way
# round from IEEE 754-2008; no 128-bit integer type.
set(DISTANCIA_CROSS_TRIPLE mipsel-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(DISTANCIA_DEBIAN_ARCHITECTURE mipsel)
set(DISTANCIA_CROSS_RUN qemu-mipsel -L /usr/${DISTANCIA_CROSS_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
