// The C library's byte and string functions that the compiler's code calls
// on a system that has no C library, as plain loops with the standard's
// contracts.  c_library.cpp gives them their C names on DOS; the host's tests
// compare them with the host's C library.  Compiled with
// -fno-tree-loop-distribute-patterns, so that GCC does not turn a loop back
// into a call of the function it implements.
#pragma once

#include <cstddef>

namespace distancia::dos {

// memchr: the first of the first `count` bytes of `s` that equals
// `(unsigned char)c`, or nullptr.
inline const void* find_byte(const void* s, int c, std::size_t count) {
    const auto* p = static_cast<const unsigned char*>(s);
    const auto byte = static_cast<unsigned char>(c);
    for (; count != 0; --count, ++p) {
        if (*p == byte) return p;
    }
    return nullptr;
}

// memmove: copies `count` bytes, the two ranges may overlap.  Copies from
// the top down when the destination lies above the source, so that no byte
// is overwritten before it is read.
inline void* move_bytes(void* destination, const void* source, std::size_t count) {
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    if (d < s) {
        for (std::size_t i = 0; i != count; ++i) d[i] = s[i];
    } else if (d > s) {
        for (std::size_t i = count; i != 0; --i) d[i - 1] = s[i - 1];
    }
    return destination;
}

// memcpy: as move_bytes (the ranges may not overlap, so either order does).
inline void* copy_bytes(void* destination, const void* source, std::size_t count) {
    return move_bytes(destination, source, count);
}

// memset: `count` bytes of `(unsigned char)c`.
inline void* fill_bytes(void* destination, int c, std::size_t count) {
    auto* d = static_cast<unsigned char*>(destination);
    for (std::size_t i = 0; i != count; ++i) d[i] = static_cast<unsigned char>(c);
    return destination;
}

// strlen: the number of bytes before the first 0.
inline std::size_t string_length(const char* s) {
    std::size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

}  // namespace distancia::dos
