# CMake's platform file for WASI (CMake 3.25 has none): programs are
# WebAssembly modules, named NAME.wasm.
set(WASI 1)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
