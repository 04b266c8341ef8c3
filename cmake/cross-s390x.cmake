# IBM Z under user-mode qemu: a big-endian processor, whose long double is
# IEEE binary128.
set(DISTANCIA_CROSS_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(DISTANCIA_DEBIAN_ARCHITECTURE s390x)
set(DISTANCIA_CROSS_RUN qemu-s390x -L /usr/${DISTANCIA_CROSS_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
