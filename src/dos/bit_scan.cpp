// The bit-scan helper that GCC calls for a 64-bit count of trailing zeros
// on 32-bit x86 (__builtin_ctzll, std::countr_zero), with libgcc's
// contract: libgcc's own is protected-mode code and is not linked.
#include <cstdint>

extern "C" {

// Returns the number of zero bits below the lowest set bit of x; x must not
// be 0.  Each half goes to the 32-bit count, which is the processor's BSF.
int __ctzdi2(std::uint64_t x) {
    const auto low = static_cast<std::uint32_t>(x);
    if (low != 0) return __builtin_ctz(low);
    return 32 + __builtin_ctz(static_cast<std::uint32_t>(x >> 32));
}

}  // extern "C"
