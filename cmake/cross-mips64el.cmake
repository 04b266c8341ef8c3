# 64-bit little-endian MIPS (n64) under user-mode qemu: long double is IEEE
# binary128 in software, and older cores encode a quiet NaN the other way
# round from IEEE 754-2008.
set(DISTANCIA_CROSS_TRIPLE mips64el-linux-gnuabi64)
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(DISTANCIA_DEBIAN_ARCHITECTURE mips64el)
set(DISTANCIA_CROSS_RUN qemu-mips64el -L /usr/${DISTANCIA_CROSS_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
