#include "extended.h"

#include <bit>
#include <cassert>
#include <limits>
#include <utility>

namespace distancia {

// The conversions read and write the bits of float and double, which must
// therefore be stored in the IEEE 754 binary32 and binary64 formats.  How
// the compiler evaluates float and double expressions does not matter: no
// arithmetic of the program is done in them.
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "float and double must be IEEE 754 binary32 and binary64");

namespace {

// An IEEE 754 interchange format, described by what the conversions need.
struct binary_format {
    int width;      // bits in all
    int precision;  // significant bits, the hidden bit included
    int min_exp;    // exponent of the smallest normal value
    int max_exp;    // exponent of the largest finite value, also the bias
};

constexpr binary_format binary32{32, 24, -126, 127};
constexpr binary_format binary64{64, 53, -1022, 1023};

constexpr int fraction_bits(binary_format f) { return f.precision - 1; }
constexpr int sign_shift(binary_format f) { return f.width - 1; }
constexpr std::int64_t exponent_bias(binary_format f) { return f.max_exp; }
// The biased exponent field of infinities and NaNs: all ones.
constexpr std::int64_t exponent_all_ones(binary_format f) { return 2 * f.max_exp + 1; }

// Keeps the exponent far from the limits of int64, so that sums and
// differences of two exponents never overflow.  No exponent this program can
// reach comes near it: the largest belongs to the powers of ten of a huge
// decimal exponent, about 2^62.
constexpr std::int64_t exp_limit = std::int64_t{1} << 62;
static_assert(exp_limit - 1 <= std::numeric_limits<std::int64_t>::max() / 2,
              "two exponents inside the limit must add without overflow");

// The lowest exponent the extended format itself keeps normal: none, in
// practice, so that round() never denormalises an extended result.
constexpr std::int64_t no_min_exp = std::numeric_limits<std::int64_t>::min() / 2;

}  // namespace

extended extended::round(bool sign, std::int64_t exp, uint128 sig, int precision,
                         std::int64_t min_exp) {
    assert(precision >= 1 && precision <= 64);
    if (sig.is_zero()) return {sign, 0, 0};
    assert(sig.hi >> 63 == 1);
    std::int64_t shift = 128 - precision;
    if (exp < min_exp) shift += min_exp - exp;
    auto [kept, extra] = shift_right_extra(sig, shift);
    std::int64_t ulp_exp = exp - 127 + shift;  // the weight of kept's last bit
    const std::uint64_t up = round_increment(kept, extra);
    kept += up;
    if (kept == 0) {
        if (up == 0) return {sign, 0, 0};
        // Carried out of all 64 bits.
        kept = std::uint64_t{1} << 63;
        ulp_exp += 1;
    }
    const int zeros = std::countl_zero(kept);
    const std::int64_t result_exp = ulp_exp + (63 - zeros);
    assert(result_exp > -exp_limit && result_exp < exp_limit);
    return {sign, result_exp, kept << zeros};
}

extended extended::round_to_extended(bool sign, std::int64_t exp, uint128 sig) {
    return round(sign, exp, sig, 64, no_min_exp);
}

namespace {

// The value of an IEEE 754 bit pattern of format f, which must be finite.
struct decoded {
    bool sign;
    std::int64_t exp;
    std::uint64_t sig;  // normalised to the top bit, or 0
};

decoded decode(std::uint64_t bits, binary_format f) {
    const bool sign = ((bits >> sign_shift(f)) & 1) != 0;
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << fraction_bits(f)) - 1);
    const auto biased = static_cast<std::int64_t>(
        (bits >> fraction_bits(f)) & static_cast<std::uint64_t>(exponent_all_ones(f)));
    assert(biased != exponent_all_ones(f) && "infinity or NaN");
    if (biased == 0) {
        if (fraction == 0) return {sign, 0, 0};
        // A subnormal: value = fraction * 2^(min_exp - fraction_bits).
        const int zeros = std::countl_zero(fraction);
        return {sign, f.min_exp - fraction_bits(f) + (63 - zeros), fraction << zeros};
    }
    const std::uint64_t sig = (fraction | (std::uint64_t{1} << fraction_bits(f)))
                              << (63 - fraction_bits(f));
    return {sign, biased - exponent_bias(f), sig};
}

}  // namespace

extended extended::from_integer(std::uint64_t value) {
    if (value == 0) return {};
    const int zeros = std::countl_zero(value);
    return {false, 63 - zeros, value << zeros};
}

extended extended::from_float(float value) {
    const decoded d = decode(std::bit_cast<std::uint32_t>(value), binary32);
    return {d.sign, d.exp, d.sig};
}

extended extended::from_double(double value) {
    const decoded d = decode(std::bit_cast<std::uint64_t>(value), binary64);
    return {d.sign, d.exp, d.sig};
}

namespace {

// The bit pattern of format f for a value already rounded to it (so that
// its significant bits fit the format), or of an infinity when its exponent
// lies above the format's range.
std::uint64_t encode(extended rounded, binary_format f) {
    const std::uint64_t sign_bit = rounded.is_negative() ? std::uint64_t{1} << sign_shift(f) : 0;
    if (rounded.is_zero()) return sign_bit;
    const std::uint64_t infinity = static_cast<std::uint64_t>(exponent_all_ones(f))
                                   << fraction_bits(f);
    if (rounded.exp() > f.max_exp) return sign_bit | infinity;
    const std::uint64_t sig = rounded.sig();
    if (rounded.exp() < f.min_exp) {
        const auto denormal_shift = static_cast<int>(63 - fraction_bits(f) + (f.min_exp - rounded.exp()));
        return sign_bit | (sig >> denormal_shift);
    }
    const auto biased = static_cast<std::uint64_t>(rounded.exp() + exponent_bias(f));
    const std::uint64_t fraction = (sig >> (63 - fraction_bits(f))) &
                                   ((std::uint64_t{1} << fraction_bits(f)) - 1);
    return sign_bit | (biased << fraction_bits(f)) | fraction;
}

}  // namespace

double extended::round_to_double(bool sign, std::int64_t exp, uint128 sig) {
    const extended r = round(sign, exp, sig, binary64.precision, binary64.min_exp);
    return std::bit_cast<double>(encode(r, binary64));
}

double extended::to_double() const { return round_to_double(sign_, exp_, {sig_, 0}); }

float extended::to_float() const { return round_to_float(sign_, exp_, {sig_, 0}); }

float extended::wide_product_to_float(std::int64_t exp, uint128 sig) { return round_to_float(false, exp, sig); }

float extended::round_to_float(bool sign, std::int64_t exp, uint128 sig) {
    const extended r = round(sign, exp, sig, binary32.precision, binary32.min_exp);
    return std::bit_cast<float>(static_cast<std::uint32_t>(encode(r, binary32)));
}

std::uint64_t extended::to_uint64() const {
    // With min_exp 63 no bit below 2^0 is kept: rounding to an integer.
    const extended r = round(sign_, exp_, {sig_, 0}, 64, 63);
    if (r.is_zero()) return 0;
    assert(!r.sign_ && r.exp_ >= 0 && r.exp_ <= 63);
    return r.sig_ >> (63 - r.exp_);
}

int extended::compare_magnitudes(extended a, extended b) {
    if (a.is_zero() || b.is_zero()) return (a.is_zero() ? 0 : 1) - (b.is_zero() ? 0 : 1);
    if (a.exp_ != b.exp_) return a.exp_ < b.exp_ ? -1 : 1;
    if (a.sig_ != b.sig_) return a.sig_ < b.sig_ ? -1 : 1;
    return 0;
}

extended extended::add_magnitudes(extended a, extended b, bool sign) {
    if (a.exp_ < b.exp_) std::swap(a, b);
    const uint128 aligned = shift_right_jam({b.sig_, 0}, a.exp_ - b.exp_);
    bool carry = false;
    uint128 sum = add({a.sig_, 0}, aligned, carry);
    std::int64_t exp = a.exp_;
    if (carry) {
        sum = shift_right_jam(sum, 1);
        sum.hi |= std::uint64_t{1} << 63;
        exp += 1;
    }
    return round_to_extended(sign, exp, sum);
}

// |a| - |b| with the given sign for a positive difference; requires |a| > |b|.
extended extended::subtract_magnitudes(extended a, extended b, bool sign) {
    // When the exponents differ by two or more, the difference loses at most
    // one leading bit, so the jammed bit stays far below the rounding point;
    // closer than that, the aligned value is still exact in 128 bits.
    const uint128 aligned = shift_right_jam({b.sig_, 0}, a.exp_ - b.exp_);
    const uint128 difference = subtract({a.sig_, 0}, aligned);
    const int zeros = count_leading_zeros(difference);
    return round_to_extended(sign, a.exp_ - zeros, shift_left(difference, zeros));
}

extended operator+(extended a, extended b) {
    if (a.is_zero() && b.is_zero()) return {a.sign_ && b.sign_, 0, 0};
    if (a.is_zero()) return b;
    if (b.is_zero()) return a;
    if (a.sign_ == b.sign_) return extended::add_magnitudes(a, b, a.sign_);
    const int order = extended::compare_magnitudes(a, b);
    if (order == 0) return {};
    return order > 0 ? extended::subtract_magnitudes(a, b, a.sign_)
                     : extended::subtract_magnitudes(b, a, b.sign_);
}

extended operator-(extended a, extended b) { return a + -b; }

namespace {

// The exact product of two significands with their top bits set, shifted
// to put its own top bit at the top: `exp_offset` is what the product's
// exponent adds to the sum of the factors' exponents.
struct significand_product {
    uint128 sig{};
    int exp_offset = 0;
};

significand_product multiply_significands(std::uint64_t a, std::uint64_t b) {
    // Both lie in [2^63, 2^64), so the product lies in [2^126, 2^128): at
    // most one bit of normalisation, done without a branch, as whether it
    // is needed is anybody's guess.
    const uint128 product = multiply_64x64(a, b);
    const auto short_by_one = static_cast<unsigned>(~product.hi >> 63);
    return {{(product.hi << short_by_one) | ((product.lo >> 63) & short_by_one),
             product.lo << short_by_one},
            1 - static_cast<int>(short_by_one)};
}

}  // namespace

extended operator*(extended a, extended b) {
    const bool sign = a.sign_ != b.sign_;
    if (a.is_zero() || b.is_zero()) return {sign, 0, 0};
    const significand_product p = multiply_significands(a.sig_, b.sig_);
    return extended::round_to_extended(sign, a.exp_ + b.exp_ + p.exp_offset, p.sig);
}

double extended::multiply_to_double(double a, double b) {
    const extended x = from_double(a), y = from_double(b);
    const bool sign = x.sign_ != y.sign_;
    if (x.is_zero() || y.is_zero()) return round_to_double(sign, 0, {});
    // Two significands of 53 bits give at most 106: the product is exact
    // here, and rounding it once to double is what binary64 does.
    const significand_product p = multiply_significands(x.sig_, y.sig_);
    return round_to_double(sign, x.exp_ + y.exp_ + p.exp_offset, p.sig);
}

extended operator/(extended a, extended b) {
    assert(!b.is_zero());
    const bool sign = a.sign_ != b.sign_;
    if (a.is_zero()) return {sign, 0, 0};
    // Restoring division of the significands: the quotient lies in (1/2, 2),
    // and 66 quotient bits, of weights 2^0 down to 2^-65, leave 64 bits and a
    // round bit even when the first is zero; the remainder gives the sticky bit.
    const uint128 divisor{0, b.sig_};
    uint128 remainder{0, a.sig_};
    uint128 quotient{};
    for (int i = 0; i < 66; ++i) {
        quotient = shift_left(quotient, 1);
        if (remainder >= divisor) {
            remainder = subtract(remainder, divisor);
            quotient.lo |= 1;
        }
        remainder = shift_left(remainder, 1);  // stays below 2^66
    }
    uint128 sig = shift_left(quotient, 128 - 66);
    std::int64_t exp = a.exp_ - b.exp_;
    if (sig.hi >> 63 == 0) {
        sig = shift_left(sig, 1);
        exp -= 1;
    }
    sig.lo |= remainder.is_zero() ? 0u : 1u;
    return extended::round_to_extended(sign, exp, sig);
}

extended sqrt(extended x) {
    if (x.is_zero()) return x;
    assert(!x.sign_);
    // x = sig * 2^(exp - 63).  Scale sig to a radicand in [2^126, 2^128)
    // whose power-of-two factor has an even exponent; its integer root then
    // has exactly 64 bits, and the root of x is root * 2^(floor(exp/2) - 63).
    const bool odd = (x.exp_ & 1) != 0;
    uint128 radicand = shift_left({0, x.sig_}, odd ? 64 : 63);
    // Digit-by-digit square root, two radicand bits per root bit.
    uint128 root{};
    uint128 remainder{};
    for (int i = 0; i < 64; ++i) {
        remainder = shift_left(remainder, 2);  // stays below 2^67
        remainder.lo |= radicand.hi >> 62;
        radicand = shift_left(radicand, 2);
        root = shift_left(root, 1);
        uint128 trial = shift_left(root, 1);
        trial.lo |= 1;
        if (remainder >= trial) {
            remainder = subtract(remainder, trial);
            root.lo |= 1;
        }
    }
    // With s = root and r = remainder, the radicand is s^2 + r, 0 <= r <= 2s.
    // Its root lies above s + 1/2 exactly when r > s, and never on it, so
    // the round bit is r > s and the sticky bit r != 0.
    assert(root.hi == 0 && root.lo >> 63 == 1);
    const bool above_half = root < remainder;
    const uint128 sig{root.lo, (above_half ? std::uint64_t{1} << 63 : 0) |
                                   (remainder.is_zero() ? 0u : 1u)};
    return extended::round_to_extended(false, x.exp_ >> 1, sig);
}

extended exact_power_of_ten(int n) {
    assert(n >= 0 && n <= 27);
    // Binary powering: every factor (10, 10^2, 10^4, 10^8, 10^16) and every
    // partial product is a power of ten up to 10^27, so no product rounds.
    extended result = extended::from_integer(1);
    extended square = extended::from_integer(10);
    for (; n != 0; n >>= 1) {
        if ((n & 1) != 0) result = result * square;
        if (n > 1) square = square * square;
    }
    return result;
}

}  // namespace distancia
