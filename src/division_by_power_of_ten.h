// m / 10^n rounded once to float, exactly as the real quotient rounds, for
// any n: the value of a decimal number whose exponent lies beyond the
// powers of ten that double can hold.
#pragma once

#include <cstdint>

#include "extended.h"

namespace distancia {

// The stage that decided a rounding (see divide_by_power_of_ten).
enum class deciding_stage { wide_estimate,
                            escalation,
                            exact_comparison };

// The precisions of the estimates, in 64-bit limbs: the first one's, and
// the one from which an undecided rounding goes to the exact comparison;
// each escalation doubles the precision.  The defaults are the program's;
// a test may start lower to reach the later stages.
struct estimate_limbs {
    static constexpr int most = 16;
    int first = 2;
    int last = most;
};

struct rounded_quotient {
    float value;
    deciding_stage stage;
};

// Returns m / 10^n rounded to the nearest float, ties to even, with gradual
// underflow, and an infinity when it rounds above the float range.
//   1. The wide estimate: bounds on 10^-n at 128 bits, by binary powering,
//      the products of lower bounds rounded down and of upper bounds up, so
//      that the true power always lies between them; m times each bound,
//      formed exactly, rounds to float.  Rounding is monotonic: when both
//      round alike, so does the quotient.  The bounds lie at most about
//      8n * 2^-128 apart, relatively, so this decides every quotient but
//      one that close to a midpoint between two floats.
//   2. The escalation: the same at 256, 512 and 1024 bits.
//   3. The exact comparison with that midpoint, in big integers (see
//      big_integer): reached only by a quotient within about 8n * 2^-1024
//      of a midpoint, or on one, which takes n <= 27 (m has 64 bits, and
//      5^n must divide it).  It holds 5^n, 2.32n bits, and a few numbers of
//      that size, about 0.9n bytes in all, and takes about n^2 / 2300 limb
//      products: milliseconds at n = 10^5, under a second at 10^6, half an
//      hour for the 6.7 * 10^7 of a 64 MiB answer.
// Requires m > 0 and n < 2^60, which keeps every exponent far inside its
// range; `limbs` must satisfy 1 <= first <= last <= most.
rounded_quotient divide_by_power_of_ten(extended m, std::uint64_t n, estimate_limbs limbs = {});

}  // namespace distancia
