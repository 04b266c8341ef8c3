# 64-bit RISC-V under user-mode qemu: GCC contracts a*b+c into a fused
# multiply-add by default, and long double is IEEE binary128 in software.
set(DISTANCIA_CROSS_TRIPLE riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(DISTANCIA_DEBIAN_ARCHITECTURE riscv64)
set(DISTANCIA_CROSS_RUN qemu-riscv64 -L /usr/${DISTANCIA_CROSS_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
