// One product of a significand by ten, rounded: the part that the single
// step, extended::times_ten(), and the chain of steps that
// repeated_times_ten.cpp forms three at a time share, and nothing of the
// extended format's interface.  The step applies it to a value's
// significand; the chain finds with it, at compile time, where its steps'
// shifts change.
#pragma once

#include <cstdint>

#include "uint128.h"

namespace distancia {

// The product of a significand by ten, rounded to 64 significant bits:
// sig * 2^shift, with sig's top bit set.
struct scaled_significand {
    std::uint64_t sig;
    int shift;
};

// The least significand whose product by ten reaches 2^67, 2^67 / 10
// rounded up: ten_times_significand shifts by 4 from here on, by 3 below.
constexpr std::uint64_t ten_times_shifts_by_four = 0xcccccccccccccccd;

// Returns 10 * sig rounded to 64 significant bits, ties to even: requires
// sig's top bit set.  The significand of one times_ten() step; inline, for
// those steps, and constexpr, for the bounds that repeated_times_ten.cpp
// finds at compile time.
constexpr scaled_significand ten_times_significand(std::uint64_t sig) {
    // 10 * sig lies in [5 * 2^64, 10 * 2^64): three or four bits above the
    // low word, four exactly when sig >= 2^67 / 10 (rounded up).  Deciding
    // that from sig lets it run beside the multiplication.  Rounding up
    // never carries out of the 64 bits: with three bits dropped, 10 * sig
    // is at most 10 * 0xcccccccccccccccc = 2^67 - 8, whose kept bits are
    // all ones with nothing dropped; with four, the kept bits stay below
    // 10/16 * 2^64.
    const uint128 product = multiply_64x64(sig, 10);
    const int shift = sig >= ten_times_shifts_by_four ? 4 : 3;
    const std::uint64_t kept = (product.hi << (64 - shift)) | (product.lo >> shift);
    const std::uint64_t extra = product.lo << (64 - shift);
    return {kept + round_increment(kept, extra), shift};
}

}  // namespace distancia
