# The DOS build: a real-mode .COM program for a 386 or later, with no
# coprocessor needed, compiled by Debian's g++-i686-linux-gnu.  -m16 makes
# it 32-bit code that runs in a 16-bit segment (operand and address size
# prefixes), -march=i386 keeps out what later processors added (CMOV, which
# DOSBox lacks), and -msoft-float leaves no x87 instruction: the few float
# and double comparisons become calls of the runtime's helpers (src/dos/).
# There is no C library, no exception or type-information machinery, no
# libgcc (its helpers are protected-mode code); the runtime brings what the
# compiler's code calls.  -fno-tree-loop-distribute-patterns keeps GCC from
# turning the runtime's memset and memcpy loops into calls of themselves.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
# Nothing can be linked before the runtime is there: the compiler's checks
# build a library instead of a program.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(DISTANCIA_DOS ON)
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -msoft-float -ffreestanding -fno-exceptions -fno-rtti -fno-pic \
-fno-asynchronous-unwind-tables -fno-stack-protector -fno-threadsafe-statics -ffunction-sections -fdata-sections \
-fno-tree-loop-distribute-patterns")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -no-pie -Wl,--gc-sections -Wl,--no-warn-rwx-segments -Wl,--build-id=none")
