// m / 10^n rounded once to float, exactly as the real quotient rounds, for
// any n: the value of a decimal number whose exponent lies beyond the
// powers of ten that double can hold.
#pragma once

#include <cstdint>

#include "extended.h"

namespace distancia {

// The widest estimate, in 64-bit limbs.  The first is 2 limbs wide, and
// each escalation doubles the width up to this one.
inline constexpr int widest_estimate_limbs = 16;

// Two floats around m / 10^n: m times a lower and an upper bound on 10^-n,
// each bound `limbs` 64-bit limbs wide, the product formed exactly and
// rounded to float.  The bounds come from binary powering, the products of
// lower bounds rounded down and of upper bounds up, so that the true power
// always lies between them; rounding is monotonic, so when low and high are
// the same float, so is the rounded quotient.  The bounds lie at most about
// 8n * 2^-(64 * limbs) apart, relatively: from one limb on (for n below
// 2^37) low and high are at most adjacent floats.  Requires m > 0,
// n < 2^60 and 1 <= limbs <= widest_estimate_limbs.
struct quotient_bracket {
    float low;
    float high;

    bool decided() const;
};
quotient_bracket estimate_quotient(extended m, std::uint64_t n, int limbs);

// m / 10^n rounded to the nearest float, ties to even, by the exact
// comparison with the midpoint between the bracket's floats, in big
// integers (see big_integer).  It holds 5^n, 2.32n bits, and a few numbers
// of that size, about 0.9n bytes in all, and takes about n^2 / 2300 limb
// products: milliseconds at n = 10^5, under a second at 10^6, half an hour
// for the 6.7 * 10^7 of a 64 MiB answer.  Where memory runs out the program
// ends through abort.  Requires what estimate_quotient requires, and a
// bracket from it that did not decide, with high the float just above low
// (an infinite high standing for 2^128).
float round_by_exact_comparison(extended m, std::uint64_t n, quotient_bracket bracket);

// Returns m / 10^n rounded to the nearest float, ties to even, with gradual
// underflow, and an infinity when it rounds above the float range:
//   1. the estimate at 2 limbs, which decides every quotient but one
//      within about 8n * 2^-128 of a midpoint between two floats;
//   2. the escalation: the estimates at 4, 8 and 16 limbs;
//   3. the exact comparison, reached only by a quotient within about
//      8n * 2^-1024 of a midpoint, or on one, which takes n <= 27 (m has
//      64 bits, and 5^n must divide it).
// Requires m > 0 and n < 2^60, which keeps every exponent far inside its
// range.
float divide_by_power_of_ten(extended m, std::uint64_t n);

}  // namespace distancia
