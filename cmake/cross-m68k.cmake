# Motorola 68k with the 68881/68882 float unit under user-mode qemu: a
# big-endian system whose float unit computes in 80-bit extended with excess
# precision (FLT_EVAL_METHOD 2), like the x87 on another processor.
set(DISTANCIA_CROSS_TRIPLE m68k-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR m68k)
set(DISTANCIA_DEBIAN_ARCHITECTURE m68k)
set(DISTANCIA_CROSS_RUN qemu-m68k -L /usr/${DISTANCIA_CROSS_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
