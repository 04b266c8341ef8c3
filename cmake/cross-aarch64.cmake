# 64-bit ARM under user-mode qemu (Debian's qemu-user): long double is
# IEEE binary128 here, not the x87 format.
set(DISTANCIA_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(DISTANCIA_DEBIAN_ARCHITECTURE arm64)
set(DISTANCIA_CROSS_RUN qemu-aarch64 -L /usr/${DISTANCIA_CROSS_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
