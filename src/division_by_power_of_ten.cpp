#include "division_by_power_of_ten.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <span>

#include "big_integer.h"
#include "uint128.h"

namespace distancia {

namespace {

constexpr int most_limbs = widest_estimate_limbs;
constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;

enum class rounding { down,
                      up };

// A positive value sig * 2^(exp + 1 - 64 * limbs) with sig's top bit set:
// exp is the exponent of the leading bit, as for extended, and sig has
// 64 * limbs bits, lowest limb first.
struct wide_value {
    std::array<std::uint64_t, most_limbs> sig{};
    int limbs = 0;
    std::int64_t exp = 0;

    std::span<const std::uint64_t> significand() const {
        return {sig.data(), static_cast<std::size_t>(limbs)};
    }
};

wide_value one(int limbs) {
    wide_value v;
    v.limbs = limbs;
    v.sig[static_cast<std::size_t>(limbs - 1)] = top_bit;
    return v;
}

// 1/10 = 1.6 * 2^-4, whose significand 0.8 * 2^(64 * limbs) is 0xcccc...
// followed by more of the same: cut off (down) or one unit above (up).
wide_value one_tenth(int limbs, rounding direction) {
    wide_value v;
    v.limbs = limbs;
    v.exp = -4;
    std::fill_n(v.sig.begin(), limbs, 0xccccccccccccccccu);
    if (direction == rounding::up) v.sig[0] += 1;
    return v;
}

// Shifts the limbs left by one bit; requires the top bit clear.
void shift_left_one(std::span<std::uint64_t> limbs) {
    assert(limbs.back() >> 63 == 0);
    for (std::size_t i = limbs.size(); i-- > 1;) limbs[i] = (limbs[i] << 1) | (limbs[i - 1] >> 63);
    limbs[0] <<= 1;
}

// Returns a * b rounded in the given direction to the precision of a,
// which b must share.
wide_value multiply_rounded(const wide_value& a, const wide_value& b, rounding direction) {
    assert(a.limbs == b.limbs);
    const auto limbs = static_cast<std::size_t>(a.limbs);
    std::array<std::uint64_t, std::size_t{2} * most_limbs> buffer{};
    const std::span<std::uint64_t> product(buffer.data(), 2 * limbs);
    multiply_limbs(a.significand(), b.significand(), product);
    wide_value r;
    r.limbs = a.limbs;
    r.exp = a.exp + b.exp + 1;
    // The product lies in [2^(128p-2), 2^(128p)) for p limbs: at most one
    // bit of normalisation.
    if (product.back() >> 63 == 0) {
        shift_left_one(product);
        r.exp -= 1;
    }
    const auto low = product.first(limbs);
    const bool inexact = std::any_of(low.begin(), low.end(), [](std::uint64_t limb) { return limb != 0; });
    std::copy(product.begin() + a.limbs, product.end(), r.sig.begin());
    if (direction == rounding::up && inexact) {
        std::size_t i = 0;
        while (i < limbs && ++r.sig[i] == 0) ++i;
        if (i == limbs) {  // carried out of all the limbs: 2^(exp + 1)
            r.sig[limbs - 1] = top_bit;
            r.exp += 1;
        }
    }
    return r;
}

// Lower and upper bounds on a value, both at the same precision.
struct bounds {
    wide_value lower;
    wide_value upper;
};

// Bounds on 10^-n at 64 * limbs bits: binary powering of the bounds on
// 1/10, the running square multiplied into the result for each set bit of
// n.  Each bound of 1/10 lies within one unit in its last place, and every
// product adds at most one more; a squaring doubles what its factor
// carried.  So the square for bit j lies within 2^(j+1) - 1 units, and the
// result within 2n units in the last place of 10^-n: the two bounds at most
// 8n * 2^-(64 * limbs) apart, relatively.
bounds power_of_ten_bounds(std::uint64_t n, int limbs) {
    bounds result{one(limbs), one(limbs)};
    bounds square{one_tenth(limbs, rounding::down), one_tenth(limbs, rounding::up)};
    for (; n != 0; n >>= 1) {
        if ((n & 1) != 0) {
            result.lower = multiply_rounded(result.lower, square.lower, rounding::down);
            result.upper = multiply_rounded(result.upper, square.upper, rounding::up);
        }
        if (n > 1) {
            square.lower = multiply_rounded(square.lower, square.lower, rounding::down);
            square.upper = multiply_rounded(square.upper, square.upper, rounding::up);
        }
    }
    return result;
}

// Returns m * w rounded to float: the product is formed exactly, and the
// bits below its top 128 are jammed, which keeps the rounding exact.
float product_to_float(extended m, const wide_value& w) {
    const auto limbs = static_cast<std::size_t>(w.limbs);
    std::array<std::uint64_t, most_limbs + 1> buffer{};
    const std::span<std::uint64_t> product(buffer.data(), limbs + 1);
    const std::array<std::uint64_t, 1> m_sig{m.sig()};
    multiply_limbs(m_sig, w.significand(), product);
    std::int64_t exp = m.exp() + w.exp + 1;
    if (product.back() >> 63 == 0) {  // as in multiply_rounded: one bit at most
        shift_left_one(product);
        exp -= 1;
    }
    const auto below = product.first(limbs - 1);
    const bool inexact = std::any_of(below.begin(), below.end(), [](std::uint64_t limb) { return limb != 0; });
    const uint128 sig{product[limbs], product[limbs - 1] | (inexact ? 1u : 0u)};
    return extended::wide_product_to_float(exp, sig);
}

// Returns the sign of m / 10^n - x, exactly: m * 2^(m.exp - x.exp - n)
// against x * 5^n, both in big integers.
int compare_quotient(extended m, std::uint64_t n, extended x) {
    big_integer quotient_side(m.sig());
    big_integer other_side = big_integer::power_of_five(n);
    other_side.multiply_by_limb(x.sig());
    const std::int64_t shift = m.exp() - x.exp() - static_cast<std::int64_t>(n);
    if (shift >= 0) {
        quotient_side.shift_left(static_cast<std::uint64_t>(shift));
    } else {
        other_side.shift_left(static_cast<std::uint64_t>(-shift));
    }
    return compare(quotient_side, other_side);
}

// Returns the midpoint between the float `low` and the float `high` just
// above it, exactly: their sum has at most 26 significant bits.  An
// infinite `high` stands for 2^128, the power of two above FLT_MAX.
extended midpoint(float low, float high) {
    const extended upper = std::isinf(high) ? extended::from_double(0x1p128) : extended::from_float(high);
    return (extended::from_float(low) + upper) * extended::from_double(0.5);
}

}  // namespace

bool quotient_bracket::decided() const { return std::bit_cast<std::uint32_t>(low) == std::bit_cast<std::uint32_t>(high); }

quotient_bracket estimate_quotient(extended m, std::uint64_t n, int limbs) {
    assert(!m.is_zero() && !m.is_negative());
    assert(n < (std::uint64_t{1} << 60));
    assert(1 <= limbs && limbs <= most_limbs);
    const bounds power = power_of_ten_bounds(n, limbs);
    return {product_to_float(m, power.lower), product_to_float(m, power.upper)};
}

float round_by_exact_comparison(extended m, std::uint64_t n, quotient_bracket bracket) {
    // Floats that are not negative are ordered as their bit patterns, up to
    // the infinity.
    const auto high_bits = std::bit_cast<std::uint32_t>(bracket.high);
    assert(high_bits == std::bit_cast<std::uint32_t>(bracket.low) + 1);
    const int order = compare_quotient(m, n, midpoint(bracket.low, bracket.high));
    const bool high_is_even = (high_bits & 1) == 0;
    return order > 0 || (order == 0 && high_is_even) ? bracket.high : bracket.low;
}

float divide_by_power_of_ten(extended m, std::uint64_t n) {
    for (int limbs = 2;; limbs *= 2) {
        const quotient_bracket bracket = estimate_quotient(m, n, limbs);
        if (bracket.decided()) return bracket.low;
        if (limbs == most_limbs) return round_by_exact_comparison(m, n, bracket);
    }
}

}  // namespace distancia
