// Unsigned 128-bit integers as two 64-bit halves, for the significands of
// the extended type and the exact integers of the result text.  Only the few
// operations those need; all are exact unless a contract says otherwise.
#pragma once

#include <bit>
#include <cassert>
#include <cstdint>

namespace distancia {

struct uint128 {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;

    constexpr bool is_zero() const { return (hi | lo) == 0; }

    friend constexpr bool operator==(uint128, uint128) = default;
};

constexpr bool operator<(uint128 a, uint128 b) {
    return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo;
}

constexpr bool operator>=(uint128 a, uint128 b) { return !(a < b); }

// Returns a + b modulo 2^128; `carry` receives the bit carried out.
constexpr uint128 add(uint128 a, uint128 b, bool& carry) {
    uint128 sum{a.hi + b.hi, a.lo + b.lo};
    const bool low_carry = sum.lo < a.lo;
    sum.hi += low_carry ? 1 : 0;
    carry = sum.hi < a.hi || (low_carry && sum.hi == a.hi);
    return sum;
}

// Returns a - b; requires a >= b.
constexpr uint128 subtract(uint128 a, uint128 b) {
    assert(a >= b);
    return {a.hi - b.hi - (a.lo < b.lo ? 1 : 0), a.lo - b.lo};
}

// Returns a * 2^count modulo 2^128; requires 0 <= count < 128.
constexpr uint128 shift_left(uint128 a, int count) {
    assert(count >= 0 && count < 128);
    if (count == 0) return a;
    // The assert holds count below 128; but MinGW's assert is not known to
    // end the program, and the analyzer of the Windows build walks past it.
    if (count >= 64) return {a.lo << (count - 64), 0};  // NOLINT(clang-analyzer-core.UndefinedBinaryOperatorResult)
    return {(a.hi << count) | (a.lo >> (64 - count)), a.lo << count};
}

// Returns floor(a / 2^count) with the lowest bit set when any nonzero bit was
// shifted out ("jamming": the result still tells exact from inexact).
// Accepts any count >= 0; from 128 on the result is 0 or 1.
constexpr uint128 shift_right_jam(uint128 a, std::int64_t count) {
    assert(count >= 0);
    if (count == 0) return a;
    if (count >= 128) return {0, a.is_zero() ? 0u : 1u};
    const int n = static_cast<int>(count);
    uint128 kept;
    bool lost;
    if (n >= 64) {
        kept = {0, n == 64 ? a.hi : a.hi >> (n - 64)};
        lost = a.lo != 0 || (n > 64 && (a.hi << (128 - n)) != 0);
    } else {
        kept = {a.hi >> n, (a.lo >> n) | (a.hi << (64 - n))};
        lost = (a.lo << (64 - n)) != 0;
    }
    kept.lo |= lost ? 1 : 0;
    return kept;
}

// The 64 bits that remain of a 128-bit value shifted right, and the bits
// shifted out: `extra` holds them left-aligned, with its lowest bit set when
// anything nonzero lay below its 64 bits ("jamming").  Rounding looks only
// at extra: above 2^63 is above half an ulp, 2^63 exactly is a tie.
struct kept_bits {
    std::uint64_t kept;
    std::uint64_t extra;
};

// Returns a / 2^count split into kept and extra; requires count >= 64, so
// that what is kept fits 64 bits.
constexpr kept_bits shift_right_extra(uint128 a, std::int64_t count) {
    assert(count >= 64);
    if (count == 64) return {a.hi, a.lo};
    if (count < 128) {
        const int n = static_cast<int>(count - 64);
        return {a.hi >> n, (a.hi << (64 - n)) | (a.lo >> n) | ((a.lo << (64 - n)) != 0 ? 1u : 0u)};
    }
    if (count == 128) return {0, a.hi | (a.lo != 0 ? 1u : 0u)};
    if (count < 192) {
        const int n = static_cast<int>(count - 128);
        return {0, (a.hi >> n) | (((a.hi << (64 - n)) | a.lo) != 0 ? 1u : 0u)};
    }
    return {0, a.is_zero() ? 0u : 1u};
}

// Returns the increment, 1 or 0, that rounds `kept` to nearest, ties to
// even, given `extra` as kept_bits holds it: the decision of every rounding
// of the extended type.
constexpr std::uint64_t round_increment(std::uint64_t kept, std::uint64_t extra) {
    // Up when extra > half, or extra == half with kept odd: exactly when
    // extra + (half - 1) + (kept & 1) carries out of 64 bits.  The carry is
    // formed by halving both terms, in plain arithmetic, since a compare
    // would become a branch and the round bit is anybody's guess.
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    const std::uint64_t bias = (half - 1) + (kept & 1);
    return ((extra >> 1) + (bias >> 1) + (extra & bias & 1)) >> 63;
}

// Returns the number of leading zero bits of a: 128 for a == 0.
constexpr int count_leading_zeros(uint128 a) {
    return a.hi != 0 ? std::countl_zero(a.hi) : 64 + std::countl_zero(a.lo);
}

// Returns the full 128-bit product a * b, on 32-bit halves: the portable
// form, for compilers without a 128-bit integer type.
constexpr uint128 multiply_schoolbook(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a_lo = a & 0xffffffffu, a_hi = a >> 32;
    const std::uint64_t b_lo = b & 0xffffffffu, b_hi = b >> 32;
    const std::uint64_t lo_lo = a_lo * b_lo;
    const std::uint64_t hi_lo = a_hi * b_lo;
    const std::uint64_t lo_hi = a_lo * b_hi;
    const std::uint64_t hi_hi = a_hi * b_hi;
    // Each term is below 2^32 or a product of two 32-bit halves, so no
    // partial sum here can overflow.
    const std::uint64_t middle = (lo_lo >> 32) + (hi_lo & 0xffffffffu) + lo_hi;
    return {hi_hi + (hi_lo >> 32) + (middle >> 32),
            (middle << 32) | (lo_lo & 0xffffffffu)};
}

// Returns the full 128-bit product a * b.
constexpr uint128 multiply_64x64(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64),
            static_cast<std::uint64_t>(product)};
#else
    return multiply_schoolbook(a, b);
#endif
}

}  // namespace distancia
