# 32-bit ARM with the VFP float unit (Debian's armhf) under user-mode qemu:
# doubles in VFP registers, and no 128-bit integer type.
set(DISTANCIA_CROSS_TRIPLE arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(DISTANCIA_DEBIAN_ARCHITECTURE armhf)
set(DISTANCIA_CROSS_RUN qemu-arm -L /usr/${DISTANCIA_CROSS_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
