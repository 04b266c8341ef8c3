// The 64-bit division helpers that GCC calls for 32-bit x86, with libgcc's
// contracts: libgcc's own are protected-mode code and are not linked.  The
// quotient of a signed division is truncated toward zero and the remainder
// takes the dividend's sign; division by zero is undefined, as for the
// operators, and here gives an all-ones quotient.
#include <cstdint>

using std::int64_t;
using std::uint32_t;
using std::uint64_t;

extern "C" {

// Returns n / d and, when `remainder` is not null, stores n % d there.
// Shift and subtract, one quotient bit per step from the top bit of n; a
// divisor that fits 32 bits with a dividend that does too takes the
// processor's own 32-bit division.
uint64_t __udivmoddi4(uint64_t n, uint64_t d, uint64_t* remainder) {
    uint64_t quotient = 0;
    uint64_t rest = 0;
    if ((n >> 32) == 0 && (d >> 32) == 0 && d != 0) {
        const auto n32 = static_cast<uint32_t>(n);
        const auto d32 = static_cast<uint32_t>(d);
        quotient = n32 / d32;
        rest = n32 % d32;
    } else {
        for (int bit = 63; bit >= 0; --bit) {
            // rest <= n >> (bit + 1) < 2^63: the shift loses no bit.
            rest = (rest << 1) | ((n >> bit) & 1);
            if (rest >= d) {
                rest -= d;
                quotient |= uint64_t{1} << bit;
            }
        }
    }
    if (remainder != nullptr) *remainder = rest;
    return quotient;
}

uint64_t __udivdi3(uint64_t n, uint64_t d) { return __udivmoddi4(n, d, nullptr); }

uint64_t __umoddi3(uint64_t n, uint64_t d) {
    uint64_t rest;
    __udivmoddi4(n, d, &rest);
    return rest;
}

namespace {
// |v| as unsigned, also for the most negative value.
uint64_t magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }
// The value of `m` with the sign given, in two's complement.
int64_t with_sign(uint64_t m, bool negative) { return static_cast<int64_t>(negative ? 0 - m : m); }
}  // namespace

int64_t __divdi3(int64_t n, int64_t d) {
    return with_sign(__udivmoddi4(magnitude(n), magnitude(d), nullptr), (n < 0) != (d < 0));
}

int64_t __moddi3(int64_t n, int64_t d) {
    uint64_t rest;
    __udivmoddi4(magnitude(n), magnitude(d), &rest);
    return with_sign(rest, n < 0);
}

}  // extern "C"
