// The extended format: a binary floating value with a 64-bit significand,
// written in software so that every result is the same bit for bit on every
// processor and compiler.  It follows the x87's 80-bit format in precision
// and rounding (to nearest, ties to even), but its exponent is a 64-bit
// integer, so nothing this program computes can overflow or underflow it.
// Finite values only: there is no infinity and no NaN.
#pragma once

#include <cassert>
#include <cstdint>

#include "ten_times_significand.h"  // the significand of times_ten(), inline below
#include "uint128.h"

namespace distancia {

class extended {
public:
    // +0.
    constexpr extended() = default;

    // Exact conversions.  from_float and from_double require a finite value;
    // both keep the sign of a zero.
    static extended from_integer(std::uint64_t value);
    static extended from_float(float value);
    static extended from_double(double value);
    // sign * sig * 2^(exp - 63), the value whose parts is_negative(), exp()
    // and sig() give: requires sig's top bit set, or sig and exp 0 for a
    // zero.
    static extended from_parts(bool sign, std::int64_t exp, std::uint64_t sig) {
        assert(sig >> 63 == 1 || (sig == 0 && exp == 0));
        return {sign, exp, sig};
    }

    // Rounds to the nearest double or float, ties to even, with gradual
    // underflow into the subnormals.  A magnitude that rounds above the
    // largest finite value gives an infinity of the value's sign: what to
    // do with it is the caller's choice.
    double to_double() const;
    float to_float() const;

    // Rounds to the nearest integer, ties to even.  Requires a value that is
    // not negative and rounds below 2^64.
    std::uint64_t to_uint64() const;

    // Returns a * b rounded once to double, ties to even, with gradual
    // underflow and an infinity above the double range: what IEEE 754
    // binary64 multiplication gives, formed here so that no compiler's
    // evaluation of double expressions (the x87's excess precision) can
    // change it.  Requires finite operands.
    static double multiply_to_double(double a, double b);

    // Rounds sig * 2^(exp - 127) to the nearest float as to_float() does:
    // for a product wider than the extended format, whose bits below these
    // 128 have been jammed into the lowest one (see shift_right_jam), which
    // keeps the rounding as the exact value's.  Requires sig's top bit set.
    static float wide_product_to_float(std::int64_t exp, uint128 sig);

    bool is_zero() const { return sig_ == 0; }
    bool is_negative() const { return sign_; }

    // The exponent of the leading bit, so that 2^exp() <= |x| < 2^(exp()+1);
    // 0 for a zero.
    std::int64_t exp() const { return exp_; }
    // The significand, with its top bit set; 0 for a zero.
    std::uint64_t sig() const { return sig_; }

    // Each correctly rounded to 64 significant bits, ties to even, with the
    // signs of zeros as IEEE 754 gives them (an exact zero sum is +0).
    friend extended operator+(extended a, extended b);
    friend extended operator-(extended a, extended b);
    friend extended operator*(extended a, extended b);
    // Requires a nonzero divisor.
    friend extended operator/(extended a, extended b);
    // Requires x not below zero; the square root of -0 is -0.
    friend extended sqrt(extended x);
    // x * 10, the same as x * from_integer(10) but on a shorter path: one
    // step of the chain that the digits of a long mantissa form
    // (repeated_times_ten.h).
    extended times_ten() const;

    friend extended operator-(extended x) {
        x.sign_ = !x.sign_;
        return x;
    }

private:
    constexpr extended(bool sign, std::int64_t exp, std::uint64_t sig)
        : sign_(sign), exp_(exp), sig_(sig) {}

    // Rounds sign * sig * 2^(exp - 127), where sig has its top bit set, to
    // `precision` significant bits, ties to even, keeping no bit below
    // 2^(min_exp - precision + 1): min_exp is the exponent of the smallest
    // normal value of the target format, and below it the result loses
    // precision as a subnormal does.  The one rounding step behind every
    // operation and every conversion (the products by ten, whose shape is
    // fixed, share only its decision, round_increment); the result holds
    // the rounded value exactly, and a zero result keeps the sign.
    static extended round(bool sign, std::int64_t exp, uint128 sig,
                          int precision, std::int64_t min_exp);
    // The entry points to round(), one for each format that a result is
    // rounded to, with the same arguments: the extended format itself
    // (every operation's result), double (to_double, multiply_to_double)
    // and float (to_float, wide_product_to_float).  An integer's is
    // to_uint64.
    static extended round_to_extended(bool sign, std::int64_t exp, uint128 sig);
    static double round_to_double(bool sign, std::int64_t exp, uint128 sig);
    static float round_to_float(bool sign, std::int64_t exp, uint128 sig);
    static extended add_magnitudes(extended a, extended b, bool sign);
    static extended subtract_magnitudes(extended a, extended b, bool sign);
    static int compare_magnitudes(extended a, extended b);

    bool sign_ = false;
    std::int64_t exp_ = 0;   // see exp(); 0 for a zero
    std::uint64_t sig_ = 0;  // top bit set, or 0 for a zero
};

inline extended extended::times_ten() const {
    if (is_zero()) return *this;
    const scaled_significand product = ten_times_significand(sig_);
    return {sign_, exp_ + product.shift, product.sig};
}

// Returns 10^n exactly; requires n <= 27, as 10^27 = 5^27 * 2^27 is the
// largest power of ten whose significand fits 64 bits.
extended exact_power_of_ten(int n);

}  // namespace distancia
