/*
 * Checks the distance between two float points, and its text, against separate references, for
 * exact equality and without a tolerance. Tables of fixed cases cover the known edges; random
 * sweeps then compare the text with printf below 10^16 and with an exact integer model from there
 * up to 10^39. Where long double has a 64-bit mantissa, the distance itself is compared with the
 * same steps carried out in that type. The random generators have fixed seeds, so a failing value
 * comes up again on the next run.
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

#include "exact_model.h"
#include "x87.h"

namespace distancia {
namespace {

// The view is copied into a string within the same expression, while whatever format_distance
// returned is still alive.
std::string text_of(double d) { return std::string(format_distance(d).view()); }

// Between opposite corners of the float range each difference is 2 * FLT_MAX, about 6.8e38: too
// large for a float, well within a double.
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
        SCOPED_TRACE(c.why);
        const double d = distance(c.px, c.py, c.qx, c.qy);
        EXPECT_EQ(d, c.distance);
        // 0.0 and -0.0 compare equal, so the check above would let a negative zero pass for equal
        // points.
        EXPECT_FALSE(std::signbit(d));
        EXPECT_EQ(text_of(d), c.text);
    }
}

// These doubles go straight to the formatter, since a distance between floats need not hit them.
// Two limits meet here: 18 significant digits, with zeros after them, and 40 digits in all, so
// that 38 integer digits leave two decimals and 39 leave one.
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
TEST(DistanceFormatSweep, MatchesPrintfBelowTenToTheSixteen) {
    std::mt19937_64 random(16);
    // Drawing the exponent evenly gives each power of ten the same share; drawing d itself evenly
    // would leave almost no values below 1.
    std::uniform_real_distribution<double> log_scale(-12.0, 16.0);
    char expected[64];
    for (int i = 0; i < 300000; ++i) {
        double d = std::pow(10.0, log_scale(random));
        // Every third value an exact multiple of 1/8: the hundredths tie.
        if (i % 3 == 0) d = std::floor(d * 8) / 8;
        // The power can round up to 10^16 itself, where the text stops at 18 significant digits
        // and printf does not.
        if (!(d < 1e16)) continue;
        // The longest text has 16 integer digits, a point and two decimals: 20 bytes with the
        // terminator.
        std::snprintf(expected, sizeof expected, "%.2f", d);
        ASSERT_EQ(text_of(d), expected) << std::hexfloat << d;
    }
}

// The text for 10^16 <= d < 10^39, from the exact integer value of d: its
// n digits scaled to 18 (q = d / 10^(n-18)), q rounded to 64 significant
// bits and then to an integer, both ties to even, and zeros after it.
std::string reference_text(double d) {
    using exact_model::natural;
    int e;
    // The fraction lies in [0.5, 1), so 2^53 times it is an integer that holds every bit of d.
    // Since d >= 10^16 > 2^53, e is at least 54 and the shift by e - 53 is never negative.
    const double fraction = std::frexp(d, &e);
    natural value(static_cast<std::uint64_t>(std::ldexp(fraction, 53)));
    value <<= static_cast<std::uint64_t>(e - 53);
    const std::string exact = value.decimal();
    const int scale = static_cast<int>(exact.size()) - 18;
    std::string digits;
    if (scale <= 0) {
        digits = exact;  // 17 or 18 digits: all significant, d is an integer
    } else {
        // q lies in [10^17, 10^18), below 2^60: find its bit count, then
        // take floor(q * 2^(fraction_bits + 1)) and whether anything is left.
        natural integer_part = value;
        for (int i = 0; i < scale; ++i) integer_part.divide(10);
        // q has 57 to 60 bits, so 4 to 7 bits of its fraction fit into the 64.
        const auto fraction_bits = 64 - integer_part.bit_length();
        natural sig = value;
        sig <<= fraction_bits + 1;
        bool sticky = false;
        // A remainder in any of the divisions means that the quotient is not exact. The |= runs
        // every division; a short-circuiting || would stop dividing after the first remainder.
        for (int i = 0; i < scale; ++i) sticky |= sig.divide(10) != 0;
        const bool round_bit = sig.bit(0);
        sig.shift_right(1);
        if (round_bit && (sticky || sig.bit(0))) sig += 1;  // to 64 bits
        natural integer = sig;
        // With 7 fraction bits this drops the lower 6 and reports whether one was set; the bit
        // left at the bottom is the half.
        const bool below_half = integer.shift_right(fraction_bits - 1);
        const bool half = integer.bit(0);
        integer.shift_right(1);
        if (half && (below_half || integer.bit(0))) integer += 1;  // to an integer
        digits = integer.decimal() + std::string(static_cast<std::size_t>(scale), '0');
    }
    digits += "00";
    const std::size_t integer_size = digits.size() - 2;
    std::string text = digits.substr(0, integer_size) + "." + digits.substr(integer_size);
    // The two decimals are already counted in digits: 39 integer digits make 41, one over the
    // limit, and the last decimal goes.
    if (digits.size() > 40) text.resize(text.size() - (digits.size() - 40));
    return text;
}

TEST(DistanceFormatSweep, MatchesExactModelFromTenToTheSixteen) {
    std::vector<double> values;
    // Both sides of every power of ten, where the count of digits changes.
    for (double p = 1e16; p < 1e39; p *= 10) {
        // Repeated multiplication lets p drift from the true power, so p only supplies the
        // exponent and the power is parsed afresh.
        const double power = std::stod("1e" + std::to_string(static_cast<int>(std::round(std::log10(p)))));
        values.push_back(power);
        values.push_back(std::nextafter(power, 0.0));
        values.push_back(std::nextafter(power, INFINITY));
    }
    std::mt19937_64 random(39);
    std::uniform_real_distribution<double> log_scale(16.0, 39.0);
    for (int i = 0; i < 100000; ++i) values.push_back(std::pow(10.0, log_scale(random)));
    for (double d : values) {
        // The neighbour below 10^16 and anything rounded up to 10^39 fall outside the range that
        // reference_text handles.
        if (d < 1e16 || d >= 1e39) continue;
        ASSERT_EQ(text_of(d), reference_text(d)) << std::hexfloat << d;
    }
}

#if LDBL_MANT_DIG == 64

// The distance computed on the x87, step by step, in long double.
double hardware_distance(float px, float py, float qx, float qy) {
    const auto square = [](double d) { return d == 0 ? 0.0L : static_cast<long double>(d) * d; };
    // The differences, the sum and the root each pass through stored_as_double before they are
    // used further, while the two squares are added as long doubles. Moving or dropping one of
    // these conversions can change the last bit of the result.
    const double dx = x87::stored_as_double(static_cast<long double>(qx) - px);
    const double dy = x87::stored_as_double(static_cast<long double>(qy) - py);
    const double sum = x87::stored_as_double(square(dx) + square(dy));
    return sum == 0 ? 0.0 : x87::stored_as_double(std::sqrt(static_cast<long double>(sum)));
}

TEST(DistanceHardwareSweep, MatchesX87) {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // These exponents reach from the least subnormal, 2^-149, to the top binade of the floats, so
    // the squares span the whole range that distance can meet.
    std::uniform_int_distribution<int> exponent(-149, 127);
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
