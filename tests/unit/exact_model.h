// An exact model of the arithmetic, for the tests to compare the program
// with: natural numbers of any size on 32-bit limbs, the reader's mantissa
// as its value rules accumulate it, and the rounding of a decimal value to
// float by exact comparisons with every candidate midpoint.  None of it
// uses the code under test.
#pragma once

#include <compare>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace distancia::exact_model {

// A natural number of any size.
class natural {
public:
    natural() = default;
    explicit natural(std::uint64_t value);

    static natural power(std::uint32_t base, std::uint64_t exponent);

    bool is_zero() const { return limbs_.empty(); }
    // The number of significant bits: 0 for 0.
    std::uint64_t bit_length() const;
    bool bit(std::uint64_t index) const;
    // Requires a value below 2^64.
    std::uint64_t to_uint64() const;
    // The value modulo 2^64.
    std::uint64_t low_64_bits() const;
    std::string decimal() const;

    natural& operator*=(const natural& factor);
    natural& operator*=(std::uint32_t factor);
    natural& operator+=(std::uint32_t term);
    natural& operator<<=(std::uint64_t count);
    // Drops the low `count` bits; returns whether any of them was nonzero.
    bool shift_right(std::uint64_t count);
    // Divides by divisor and returns the remainder; requires divisor > 0.
    std::uint32_t divide(std::uint32_t divisor);

    friend bool operator==(const natural&, const natural&) = default;
    friend std::strong_ordering operator<=>(const natural& a, const natural& b);

private:
    void drop_leading_zeros();

    std::vector<std::uint32_t> limbs_;  // lowest first, no zero at the top
};

// The float that a bit pattern 0 to 0x7f800000 stands for, as sig * 2^exp
// with an integer sig; the infinity stands for 2^128.
struct float_value {
    std::uint64_t sig;
    int exp;
};
float_value value_of_pattern(std::uint32_t bits);

// A value sig * 2^exp, exp >= 0, as M is kept: exact while below 2^64,
// otherwise sig has its top bit set.
struct mantissa {
    std::uint64_t sig = 0;
    std::int64_t exp = 0;
};

// One step of the accumulation's product: m <- m * 10 rounded to 64
// significant bits, ties to even.  The step-by-step chain of a long
// mantissa, where every digit added rounds away, is this step repeated.
void times_ten(mantissa& m);

// M of a string of digits, accumulated from the left as M <- M * 10 +
// digit with the product and the sum each rounded to 64 significant bits,
// ties to even.
mantissa accumulate(std::string_view digits);

// Returns the bit pattern of m / 10^n rounded to float, ties to even, with
// gradual underflow: 0x7f800000 (the infinity) when it rounds above the
// float range.  `power` must be 10^n.
std::uint32_t rounded_quotient(const mantissa& m, const natural& power);

// Whether m / 10^n lies below the midpoint between the float `bits` and the
// one above it; `power` must be 10^n.  Never a tie here: for n > 27 no
// quotient of a 64-bit M is one.
bool below_midpoint_above(const mantissa& m, const natural& power, std::uint32_t bits);

// An answer whose value lies right next to a midpoint between two floats.
struct near_midpoint_answer {
    std::string text;
    mantissa m;
    std::uint64_t n;              // the value is m / 10^n
    std::uint32_t expected_bits;  // of the float it rounds to, by the model
};

// Answers of `length` digits and a negative exponent whose values lie on
// either side of the midpoint between the float `bits` and the one above
// it, as close as M's 64 bits allow: the first 22 digits found by search,
// from the left, as the largest whose value lies below the midpoint, and
// that plus one; the other digits random.  Requires length >= 400, so
// that the exponent lies below -308.
std::vector<near_midpoint_answer> near_midpoint_answers(std::uint32_t bits, int length,
                                                        std::mt19937_64& random);

// The targets for near_midpoint_answers: the edges (zero and the least
// subnormal, the top subnormal, both sides of 1, FLT_MAX below the
// infinity), then `random_count` random finite floats.
std::vector<std::uint32_t> midpoint_targets(int random_count, std::mt19937_64& random);

}  // namespace distancia::exact_model
