/*
 * Checks distance and format_distance in two ways: tables of chosen inputs with their expected
 * results, and large seeded sweeps compared with independent computations. The sweeps split the
 * formatter's range at 10^16. Below it snprintf supplies the expected text, and from there up to
 * 10^39 reference_text builds it from the exact integer value held in a big_integer. Where long
 * double has a 64-bit significand, distance itself is compared for exact equality with
 * hardware_distance.
 */
#include "distance.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace distancia {
namespace {

using u128 = unsigned __int128;

// Copies the text within the same full expression that calls format_distance, so the returned
// string does not depend on that result staying alive.
std::string text_of(double d) { return std::string(format_distance(d).view()); }

// The difference between largest and -largest is twice FLT_MAX, which a float cannot hold, so the
// row using it needs the subtraction done in a wider type.
constexpr float largest = FLT_MAX;

TEST(Distance, KnownPoints) {
    struct Case {
        float px, py, qx, qy;
        double distance;
        const char* text;
        const char* why;
    };
    const Case cases[] = {
        {1, 2, 4, 6, 5, "5.00", "the 3-4-5 triangle"},
        {-1, -2, 2, 2, 5, "5.00", "negative coordinates"},
        {0, 0, 0, 0, 0, "0.00", "equal points"},
        {0, 0, 0.125f, 0, 0.125, "0.12", "an exact tie goes down to even"},
        {0, 0, 0.375f, 0, 0.375, "0.38", "an exact tie goes up to even"},
        {0, 0, 2.675f, 0, 2.6749999523162842, "2.67", "the float lies below the decimal"},
        {0, 0, 9.996f, 0, 9.996000289916992, "10.00", "a carry lengthens the integer part"},
        {0, 0, 3e38f, 0, 300000000549775575777803994281145270272.0,
         "300000000549775576000000000000000000000.0", "39 integer digits leave one decimal"},
        {-largest, -largest, largest, largest, 9.624638193047006e38,
         "962463819304700558000000000000000000000.0", "the largest possible distance"},
    };
    for (const Case& c : cases) {
        // Names the failing row. The EXPECT checks let the remaining rows run, whereas the sweeps
        // use ASSERT to stop at the first mismatch instead of reporting thousands.
        SCOPED_TRACE(c.why);
        const double d = distance(c.px, c.py, c.qx, c.qy);
        EXPECT_EQ(d, c.distance);
        // -0.0 == 0.0 holds, so the equality check above cannot tell a negative zero from a
        // positive one.
        EXPECT_FALSE(std::signbit(d));
        EXPECT_EQ(text_of(d), c.text);
    }
}

TEST(Distance, FormatsAroundTheSignificantDigitLimit) {
    struct Case {
        double d;
        const char* text;
        const char* why;
    };
    const Case cases[] = {
        {0.0, "0.00", "zero"},
        {0.004999, "0.00", "below half a hundredth"},
        {0.005, "0.01", "the double lies just above 0.005"},
        {0x1p-1074, "0.00", "least subnormal"},
        {9999999999999998.0, "9999999999999998.00", "largest double below 10^16: every digit"},
        {1e16, "10000000000000000.00", "10^16: 17 digits, the 18th significant one a decimal"},
        {12345678901234568.0, "12345678901234568.00", "17 digits"},
        {123456789012345678.0, "123456789012345680.00", "18 digits of the double, which ends in 80"},
        {1e20, "100000000000000000000.00", "a power of ten"},
        {1.2345678901234567e25, "12345678901234566100000000.00", "18 significant digits, then zeros"},
        {999999999999999999999.0, "1000000000000000000000.00", "rounding the 18 digits carries"},
        {1e38, "99999999999999997800000000000000000000.00",
         "the double below 10^38: the quotient ...977.49 rounds to 64 bits exactly onto a half, then ties to even"},
        {99999999999999978859343891977453174784.0, "99999999999999978900000000000000000000.00",
         "38 integer digits keep both decimals"},
        {100000000000000016638275754934614884352.0, "100000000000000017000000000000000000000.0",
         "the double above 10^38: 39 integer digits leave one decimal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(text_of(c.d), c.text);
    }
}

// Below 10^16 the text is the exact value rounded half to even, which is
// what glibc's printf gives.
TEST(Distance, FormatMatchesPrintfBelowTenToTheSixteen) {
    std::mt19937_64 random(16);
    std::uniform_real_distribution<double> log_scale(-12.0, 16.0);
    char expected[64];
    for (int i = 0; i < 300000; ++i) {
        double d = std::pow(10.0, log_scale(random));
        // Every third value an exact multiple of 1/8: the hundredths tie.
        if (i % 3 == 0) d = std::floor(d * 8) / 8;
        // A draw rounded up to the end of the range would give 10^16, where the text stops
        // following printf.
        if (!(d < 1e16)) continue;
        std::snprintf(expected, sizeof expected, "%.2f", d);
        ASSERT_EQ(text_of(d), expected) << std::hexfloat << d;
    }
}

// A non-negative integer of any size, just enough for an exact model of
// the text from 10^16 on.
class big_integer {
public:
    explicit big_integer(std::uint64_t v) : limbs_{static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)} {}

    // Moves everything up one bit per pass: the top bit of each limb becomes the low bit of the
    // next, and a bit leaving the last limb starts a new one. A count of zero or less changes
    // nothing.
    void shift_left(int bits) {
        for (; bits > 0; --bits) {
            std::uint32_t carry = 0;
            for (std::uint32_t& limb : limbs_) {
                const std::uint32_t next = limb >> 31;
                limb = (limb << 1) | carry;
                carry = next;
            }
            if (carry) limbs_.push_back(carry);
        }
    }

    // Divides by divisor, returning the remainder.
    std::uint32_t divide(std::uint32_t divisor) {
        // Long division from the most significant limb down. The remainder stays below divisor, so
        // each quotient fits in 32 bits and the cast loses nothing. For 2^32 divided by 10, the
        // upper limb 1 gives 0 and leaves 1, then the lower limb gives 429496729 and leaves 6.
        std::uint64_t remainder = 0;
        for (auto limb = limbs_.rbegin(); limb != limbs_.rend(); ++limb) {
            const std::uint64_t current = (remainder << 32) | *limb;
            *limb = static_cast<std::uint32_t>(current / divisor);
            remainder = current % divisor;
        }
        return static_cast<std::uint32_t>(remainder);
    }

    // Division never removes limbs, so leading zero limbs are normal and every limb has to be
    // looked at.
    bool is_zero() const {
        for (std::uint32_t limb : limbs_)
            if (limb) return false;
        return true;
    }

    u128 to_u128() const {
        u128 v = 0;
        for (std::size_t i = limbs_.size(); i-- > 0;) {
            // Limbs from index 4 up would be shifted out of the 128 bits, so they must be zero.
            EXPECT_TRUE(i < 4 || limbs_[i] == 0);
            v = (v << 32) | limbs_[i];
        }
        return v;
    }

    std::string decimal() const {
        // divide works in place, so the digits are taken from a copy. The loop body runs before
        // the test, which makes zero come out as "0".
        big_integer rest = *this;
        std::string digits;
        do digits.insert(digits.begin(), static_cast<char>('0' + rest.divide(10)));
        while (!rest.is_zero());
        return digits;
    }

private:
    // Least significant limb first.
    std::vector<std::uint32_t> limbs_;
};

std::string decimal(u128 v) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    return digits;
}

// The text for 10^16 <= d < 10^39, from the exact integer value of d: its
// n digits scaled to 18 (q = d / 10^(n-18)), q rounded to 64 significant
// bits and then to an integer, both ties to even, and zeros after it.
std::string reference_text(double d) {
    int e;
    const double fraction = std::frexp(d, &e);
    // frexp gives a fraction in [0.5, 1), so scaling by 2^53 yields the whole significand as an
    // integer, and d is exactly m * 2^(e - 53). From 10^16 on e is at least 54, so the shift below
    // is always to the left.
    const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    big_integer value(m);
    value.shift_left(e - 53);
    const std::string exact = value.decimal();
    const int scale = static_cast<int>(exact.size()) - 18;
    std::string digits;
    if (scale <= 0) {
        digits = exact;  // 17 or 18 digits: all significant, d is an integer
    } else {
        // q lies in [10^17, 10^18), below 2^60: find its bit count, then
        // take floor(q * 2^(fraction_bits + 1)) and whether anything is left.
        big_integer integer_part = value;
        // Repeated floor division by 10 equals one floor division by 10^scale. The quotient has 57
        // to 60 bits, which leaves 4 to 7 fraction bits.
        for (int i = 0; i < scale; ++i) integer_part.divide(10);
        int integer_bits = 0;
        for (u128 v = integer_part.to_u128(); v != 0; v >>= 1) ++integer_bits;
        const int fraction_bits = 64 - integer_bits;
        big_integer scaled = value;
        // The extra bit is the round bit, the first one below the 64 that are kept.
        scaled.shift_left(fraction_bits + 1);
        bool sticky = false;
        // A nonzero remainder at any step means the exact quotient continues below the round bit.
        // The compound assignment does not short-circuit, so every division still happens.
        for (int i = 0; i < scale; ++i) sticky |= scaled.divide(10) != 0;
        const u128 with_round_bit = scaled.to_u128();
        u128 sig = with_round_bit >> 1;
        if ((with_round_bit & 1) && (sticky || (sig & 1))) ++sig;  // to 64 bits
        // The second rounding must start from the already rounded sig. For 1e38 there are 4
        // fraction bits: ...977.49 is about 7.8 sixteenths, becomes 8, a tie, and the odd 977 goes
        // to 978. Rounding once would give 977.
        u128 integer = sig >> fraction_bits;
        const u128 rest = sig & ((u128{1} << fraction_bits) - 1);
        const u128 half = u128{1} << (fraction_bits - 1);
        if (rest > half || (rest == half && (integer & 1))) ++integer;  // to an integer
        digits = decimal(integer) + std::string(static_cast<std::size_t>(scale), '0');
    }
    digits += "00";
    const std::size_t integer_size = digits.size() - 2;
    std::string text = digits.substr(0, integer_size) + "." + digits.substr(integer_size);
    // Keeps at most 40 digits in total. With 39 integer digits there are 41, so the last decimal
    // is dropped; with 38 both stay.
    if (digits.size() > 40) text.resize(text.size() - (digits.size() - 40));
    return text;
}

TEST(Distance, FormatMatchesExactModelFromTenToTheSixteen) {
    std::vector<double> values;
    // Both sides of every power of ten, where the count of digits changes.
    for (double p = 1e16; p < 1e39; p *= 10) {
        // Repeated multiplication lets p drift, so it only supplies the exponent, and parsing the
        // text gives the power itself.
        const double power = std::stod("1e" + std::to_string(static_cast<int>(std::round(std::log10(p)))));
        values.push_back(power);
        values.push_back(std::nextafter(power, 0.0));
        values.push_back(std::nextafter(power, INFINITY));
    }
    std::mt19937_64 random(39);
    std::uniform_real_distribution<double> log_scale(16.0, 39.0);
    for (int i = 0; i < 100000; ++i) values.push_back(std::pow(10.0, log_scale(random)));
    for (double d : values) {
        // Drops the neighbour just below 10^16 and anything that reached 10^39, both outside what
        // reference_text models.
        if (d < 1e16 || d >= 1e39) continue;
        ASSERT_EQ(text_of(d), reference_text(d)) << std::hexfloat << d;
    }
}

#if LDBL_MANT_DIG == 64

// The distance computed on the x87, step by step, in long double.
double hardware_distance(float px, float py, float qx, float qy) {
    const auto square = [](double d) { return d == 0 ? 0.0L : static_cast<long double>(d) * d; };
    // Widening one operand makes the subtraction run in long double, so the result is rounded to
    // 64 bits first and to double second. The sum and the root are rounded twice in the same way.
    const auto dx = static_cast<double>(static_cast<long double>(qx) - px);
    const auto dy = static_cast<double>(static_cast<long double>(qy) - py);
    // Differences of finite floats are zero or between 2^-149 and 2^129 in size, so neither the
    // squares nor their sum can overflow or underflow a double.
    const auto sum = static_cast<double>(square(dx) + square(dy));
    return sum == 0 ? 0.0 : static_cast<double>(std::sqrt(static_cast<long double>(sum)));
}

TEST(DistanceHardware, MatchesX87) {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-149, 127);
    // The exponents span the float range from the least subnormal up to 2^127, so many pairs
    // differ hugely in size and the smaller one affects only the rounding.
    const auto coordinate = [&] { return std::ldexp(unit(random), exponent(random)); };
    for (int i = 0; i < 300000; ++i) {
        float c[4] = {coordinate(), coordinate(), coordinate(), coordinate()};
        // Often close points, where the differences cancel.
        if (i % 2) c[2] = std::nextafter(c[0], c[0] + unit(random));
        for (float& v : c)
            if (!std::isfinite(v)) v = 0;
        ASSERT_EQ(distance(c[0], c[1], c[2], c[3]), hardware_distance(c[0], c[1], c[2], c[3]))
            << std::hexfloat << c[0] << ' ' << c[1] << ' ' << c[2] << ' ' << c[3];
    }
}

#endif

}  // namespace
}  // namespace distancia
