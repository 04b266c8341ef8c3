# 32-bit ARM with soft-float (Debian's armel, ARMv5T) under user-mode qemu:
# every float and double operation and comparison is a libgcc call, and
# atomics go through the kernel's helpers, the processor having none.
set(DISTANCIA_CROSS_TRIPLE arm-linux-gnueabi)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(DISTANCIA_DEBIAN_ARCHITECTURE armel)
set(DISTANCIA_CROSS_RUN qemu-arm -L /usr/${DISTANCIA_CROSS_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
