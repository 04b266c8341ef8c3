/*
 * Checks a software floating type with a 64-bit significand in two ways. The first tests compare
 * conversions, arithmetic, square root and powers of ten with exact expected values, identities or
 * the hardware's double product. The sweeps after them are built where long double has a 64-bit
 * significand: they construct operands with make, carry both these and the results over with
 * to_hardware, and compare value and sign with the processor's answer. The random generators have
 * fixed seeds, and the tests share no mutable state, so they can run in any order.
 */
#include "extended.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <random>
#include <vector>

#include "x87.h"

namespace distancia {
namespace {

// The least and the greatest significand with the top bit set, the two ends of the range that make
// accepts.
constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t all_ones = ~std::uint64_t{0};

// Returns sign * sig * 2^(exp - 63) exactly; requires sig's top bit set.
extended make(bool negative, int exp, std::uint64_t sig) {
    // An integer with its top bit set has the exponent 63, so what remains to be applied is 2^(exp
    // - 63).
    extended x = extended::from_integer(sig);
    // Powers of two multiply exactly; a double holds only up to 2^1023.
    for (int k = exp - 63; k != 0;) {
        // Steps of at most 1000 keep each factor a normal double. For exp = -1075, k starts at
        // -1138 and the factors are 2^-1000 and 2^-138.
        const int step = std::clamp(k, -1000, 1000);
        x = x * extended::from_double(std::ldexp(1.0, step));
        k -= step;
    }
    return negative ? -x : x;
}

// Comparing bits tells -0.0 from 0.0, which == takes for equal; the tests of zeros and of
// underflow depend on that.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// Rounding cases with exact expected results, which hold on every platform.
TEST(Extended, RoundsToNearestTiesToEven) {
    const extended half = extended::from_double(0.5);
    const extended two63 = extended::from_integer(top_bit);
    struct Case {
        extended value;
        double expected;
        const char* why;
    };
    // Above 2^53 doubles are 2 apart, so 2^53 + 1 lies midway between 2^53 and 2^53 + 2 and goes
    // to the even one, 2^53. The root of 2^-1075 is sqrt(2) * 2^-538, because -1075 = 2 * -538 +
    // 1. DBL_MAX + 2^970 is 2^1024 - 2^970, which needs 54 bits: the sum is exact in 64, and the
    // tie is decided in to_double.
    const Case cases[] = {
        {extended::from_integer((std::uint64_t{1} << 53) + 1), 0x1p53, "tie to double goes to even, down"},
        {extended::from_integer((std::uint64_t{1} << 53) + 3), 0x1p53 + 4, "tie to double goes to even, up"},
        {extended::from_integer(all_ones), 0x1p64, "all ones carry into a new exponent"},
        {two63 + half, 0x1p63, "a sum needing 65 bits ties down to even"},
        {two63 + extended::from_double(1.5), 0x1p63 + 2, "a sum tying up to even"},
        {two63 + extended::from_double(0x1.0000000000001p-1), 0x1p63, "just above the tie rounds up in extended, then to double"},
        {extended::from_integer(1) / extended::from_integer(3), 0x1.5555555555555p-2, "a quotient that never ends"},
        {sqrt(extended::from_integer(2)), 0x1.6a09e667f3bcdp+0, "root of two"},
        {sqrt(make(false, -1075, top_bit)), 0x1.6a09e667f3bcdp-538, "root of an odd power of two below double's range"},
        {extended::from_double(0x1p-1074) * half, 0.0, "half the least subnormal ties to zero"},
        {extended::from_double(0x1.8p-1074) * half, 0x1p-1074, "three quarters of it rounds up"},
        {extended::from_double(0x1p-1022) - extended::from_double(0x1p-1074), 0x0.fffffffffffffp-1022, "largest subnormal, exactly"},
        {extended::from_double(DBL_MAX) + extended::from_double(0x1p970), INFINITY, "half an ulp above the largest double overflows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(same_bits(c.value.to_double(), c.expected)) << std::hexfloat << c.value.to_double();
    }
}

TEST(Extended, NarrowsToFloatWithSubnormalsAndOverflow) {
    struct Case {
        double value;
        float expected;
        const char* why;
    };
    // The largest subnormal is (2^23 - 1) * 2^-149 and the next float is 2^-126; their midpoint
    // 0x1.fffffep-127 goes to 2^-126, whose significand is even. At the top, FLT_MAX is 2^128 -
    // 2^104, so the midpoint is 2^128 - 2^103, written 0x1.ffffffp127.
    const Case cases[] = {
        {0x1p-149, 0x1p-149f, "least subnormal"},
        {0x1p-150, 0.0f, "half of it ties to zero"},
        {-0x1p-150, -0.0f, "and keeps the sign"},
        {0x1.000002p-150, 0x1p-149f, "just above half rounds up"},
        {0x1.fffffcp-127, 0x1.fffffcp-127f, "largest subnormal"},
        {0x1.fffffep-127, 0x1p-126f, "the midpoint above it ties up out of the subnormals"},
        {0x1.fffffep127, FLT_MAX, "largest float"},
        {0x1.fffffefp127, FLT_MAX, "below the midpoint to 2^128"},
        {0x1.ffffffp127, INFINITY, "the midpoint to 2^128 ties to infinity"},
        {-1e39, -INFINITY, "far above, negative"},
        {0.1, 0.1f, "an ordinary value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each value enters as a double, which 64 bits hold exactly, so the one rounding here is
        // that of to_float.
        const float got = extended::from_double(c.value).to_float();
        EXPECT_TRUE(same_bits(got, c.expected)) << std::hexfloat << got;
    }
}

TEST(Extended, ZerosCarryTheirSigns) {
    const extended one = extended::from_integer(1);
    const extended minus_zero = extended::from_double(-0.0);
    EXPECT_TRUE(same_bits((one - one).to_double(), 0.0)) << "an exact zero difference is +0";
    EXPECT_TRUE(same_bits((minus_zero + minus_zero).to_double(), -0.0));
    // A default extended is +0, and zeros of opposite signs add up to +0 when rounding to nearest.
    EXPECT_TRUE(same_bits((minus_zero + extended{}).to_double(), 0.0));
    EXPECT_TRUE(same_bits((minus_zero * one).to_double(), -0.0));
    EXPECT_TRUE(same_bits(sqrt(minus_zero).to_double(), -0.0));
    EXPECT_TRUE(same_bits(extended::from_float(-0.0f).to_float(), -0.0f));
}

TEST(Extended, RoundsToIntegersTiesToEven) {
    struct Case {
        double value;
        std::uint64_t expected;
    };
    // The halves tell ties to even from rounding half up: 0.5 gives 0 and 2.5 gives 2, while 1.5
    // and 3.5 go up. The last row is the largest double below 2^64, 2^64 - 2^11.
    const Case cases[] = {
        {0.0, 0},
        {0.25, 0},
        {0.5, 0},
        {0.75, 1},
        {1.5, 2},
        {2.5, 2},
        {3.5, 4},
        {0x1p63, top_bit},
        {0x1.fffffffffffffp63, 0xfffffffffffff800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(extended::from_double(c.value).to_uint64(), c.expected);
    }
    // 2^64 - 1 needs all 64 bits and no double holds it, so it enters through from_integer.
    EXPECT_EQ(extended::from_integer(all_ones).to_uint64(), all_ones);
}

// A double product rounds once: through the extended format first, the
// two rows would round the other way (to 64 bits onto a tie, then to even).
TEST(Extended, MultipliesToDoubleWithOneRounding) {
    struct Case {
        double a, b, expected;
        const char* why;
    };
    // Subnormal results are multiples of 2^-1074: 2^-1000 * 1.5 * 2^-74 is 1.5 of these units, a
    // tie between 1 and 2 that goes to 2, which is 2^-1073. Half a unit, 2^-1075, ties to zero and
    // takes the sign of the product.
    const Case cases[] = {
        {0x1.606040b76f84ep+0, 0x1.f0f7e912309dap+0, 0x1.5607dd893ed25p+1, "just above a tie, which 64 bits would lose"},
        {0x1.2d5510e588acap+0, 0x1.4e0aadfb1b148p+0, 0x1.89318e282ffb5p+0, "just below one"},
        {1e154, 1e154, 1e308, "10^308 from its factors"},
        {0x1p-1000, 0x1.8p-74, 0x1p-1073, "a subnormal product that ties up to even"},
        {0x1p-1000, 0x1p-75, 0.0, "half the least subnormal ties to zero"},
        {-0x1p-1000, 0x1p-75, -0.0, "and keeps the sign"},
        {0x1p1000, 0x1p24, INFINITY, "above the double range"},
        {-0.0, 3.0, -0.0, "a zero factor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const double got = extended::multiply_to_double(c.a, c.b);
        EXPECT_TRUE(same_bits(got, c.expected)) << std::hexfloat << got;
    }
}

// The hardware's double product, as an independent reference: plain
// binary64 where the compiler does double arithmetic in double; on the x87
// at its 53-bit precision, which is binary64 only inside double's normal
// range, so the factors stay small enough there.
[[gnu::noinline, maybe_unused]] double hardware_product(double a, double b) { return a * b; }

TEST(Extended, MultipliesToDoubleAsTheHardwareDoes) {
#if FLT_EVAL_METHOD == 0 || defined(__i386__)
    // The factors' exponents run from -spread to spread - 1. With 500 a product lies from 2^-1000
    // to below 2^1000, always normal; with 600 it can also overflow, be subnormal or vanish.
    const int spread = FLT_EVAL_METHOD == 0 ? 600 : 500;  // 600 leaves the normal range
    std::mt19937_64 random(53);
    const auto factor = [&] {
        // The shift leaves 52 random bits, which become the fraction of a number in [1, 2), so the
        // sum is exact.
        const double sig = 1.0 + static_cast<double>(random() >> 12) * 0x1p-52;
        return std::ldexp(sig, static_cast<int>(random() % static_cast<std::uint64_t>(2 * spread)) - spread);
    };
    for (int i = 0; i < 200000; ++i) {
        const double a = factor(), b = factor();
        double expected;
        {
            // The object's scope holds just the reference product; multiply_to_double runs after
            // it has ended. As hardware_product is not inlined, the multiplication stays a call
            // inside this scope.
            const x87::double_precision in_double;
            expected = hardware_product(a, b);
        }
        ASSERT_TRUE(same_bits(extended::multiply_to_double(a, b), expected)) << std::hexfloat << a << " * " << b;
    }
#else
    GTEST_SKIP() << "double expressions carry excess precision here: no hardware reference";
#endif
}

// 10^n = 5^n * 2^n, and 5^27 still fits 64 bits.
TEST(Extended, ExactPowersOfTenAreExact) {
    std::uint64_t five_to_n = 1;
    // The last step after n = 27 makes 5^28, which wraps around in 64 bits, but the loop ends
    // before it is used. A larger bound would need another reference.
    for (int n = 0; n <= 27; ++n, five_to_n *= 5) {
        SCOPED_TRACE(n);
        const int bits = static_cast<int>(std::bit_width(five_to_n));
        const extended power = exact_power_of_ten(n);
        // Shifting the odd part 5^n up to the top bit normalizes it. For n = 3, 125 has 7 bits:
        // the shift is 57 and the exponent 3 + 7 - 1 = 9, as 1000 lies between 2^9 and 2^10.
        EXPECT_EQ(power.sig(), five_to_n << (64 - bits));
        EXPECT_EQ(power.exp(), n + bits - 1);
    }
}

TEST(Extended, ConversionsFromDoubleAndFloatAreExact) {
    std::mt19937_64 random(1);
    for (int i = 0; i < 200000; ++i) {
        // Random bit patterns, unlike random values, reach every exponent evenly, subnormals
        // included. Infinities and NaNs are passed over, and a skipped double skips the float of
        // that round too.
        const double d = std::bit_cast<double>(random());
        if (!std::isfinite(d)) continue;
        ASSERT_TRUE(same_bits(extended::from_double(d).to_double(), d)) << std::hexfloat << d;
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (!std::isfinite(f)) continue;
        ASSERT_TRUE(same_bits(extended::from_float(f).to_float(), f)) << std::hexfloat << f;
        // Every finite float is also a double, so going through extended must agree with the
        // language's own conversion, even for subnormal floats.
        ASSERT_TRUE(same_bits(extended::from_float(f).to_double(), static_cast<double>(f)));
    }
}

TEST(Extended, TimesTenIsTheProductWithTen) {
    const extended ten = extended::from_integer(10);
    // The two patterns of c lie on either side of the point where the product grows from 67 to 68
    // bits: ten times the first is 2^67 - 8, which fits 64 significant bits exactly, and ten times
    // the second is 2^67 + 2, which rounds to 2^67.
    std::vector<extended> values = {extended{}, extended::from_double(-0.0),
                                    make(false, 0, 0xcccccccccccccccc), make(false, 0, 0xcccccccccccccccd),
                                    make(true, 70, all_ones), make(false, -5, top_bit)};
    std::mt19937_64 random(10);
    for (int i = 0; i < 100000; ++i) {
        // Random significands, and ones whose low bits make the product tie.
        const std::uint64_t sig = top_bit | (i % 2 ? random() : random() << 4);
        values.push_back(make(i % 3 == 0, static_cast<int>(random() % 2000) - 1000, sig));
    }
    for (const extended& x : values) {
        const extended expected = x * ten, got = x.times_ten();
        // The parts are compared directly, since converting to double would hide differences in
        // the low 11 bits of the significand.
        ASSERT_TRUE(got.sig() == expected.sig() && got.exp() == expected.exp() &&
                    got.is_negative() == expected.is_negative())
            << std::hex << x.sig() << " * 2^" << std::dec << x.exp();
    }
}

// The x87's 80-bit format, where the compiler has it, is an independent
// model of every operation: compare bit for bit.
#if LDBL_MANT_DIG == 64

long double to_hardware(extended x) {
    // The sign of a zero is chosen explicitly here; the other values get theirs by negating the
    // magnitude.
    if (x.is_zero()) return x.is_negative() ? -0.0L : 0.0L;
    // A 64-bit significand converts to long double without rounding, and ldexp stays exact as long
    // as the exponent is within the wider hardware range. It reverses make: sig = 2^63 with exp =
    // 0 gives 1.
    const long double magnitude = std::ldexp(static_cast<long double>(x.sig()), static_cast<int>(x.exp() - 63));
    return x.is_negative() ? -magnitude : magnitude;
}

// A NaN equals nothing, so one on either side fails the comparison; signbit tells the two zeros
// apart.
bool same_value(long double a, long double b) { return a == b && std::signbit(a) == std::signbit(b); }

// Operands of the shapes that break rounding: single-bit and all-ones
// significands, runs that put the lost bits exactly at or one unit either
// side of a tie, and plain random ones; exponents over the range that the
// program meets and beyond double's.
class operand_source {
public:
    explicit operand_source(std::uint64_t seed) : random_(seed) {}

    // Every branch returns a significand with its top bit set, as make requires; a new shape must
    // keep to that.
    std::uint64_t sig() {
        const std::uint64_t bits = random_();
        switch (bits % 8) {
        case 0: return top_bit;
        case 1: return all_ones;
        case 2: return top_bit | (std::uint64_t{1} << (random_() % 63));
        case 3: return all_ones << (random_() % 63);
        // The top bit, a gap of zeros, then a run of ones down to the lowest bit. A shift by 1
        // leaves no gap, and a shift by 63 leaves just the lowest bit.
        case 4: return top_bit | (all_ones >> (1 + random_() % 63));
        // Clears 0 to 39 low bits, so the top bit survives.
        case 5: return (top_bit | random_()) & ~((std::uint64_t{1} << (random_() % 40)) - 1);
        default: return top_bit | random_();
        }
    }

    // Uniform over center - spread to center + spread, both included: exp(30, 33) gives -3 to 63.
    int exp(int center, int spread) {
        return center + static_cast<int>(random_() % static_cast<std::uint64_t>(2 * spread + 1)) - spread;
    }

    bool sign() { return (random_() & 1) != 0; }

    // C++ does not fix the order in which the three arguments are drawn, so a seed may give other
    // operands under another compiler.
    extended next(int center, int spread) { return make(sign(), exp(center, spread), sig()); }

    // Returned by reference so that a caller's draws advance the same sequence; a copy would
    // repeat them.
    std::mt19937_64& random() { return random_; }

private:
    std::mt19937_64 random_;
};

constexpr int random_operands = 1'000'000;

// A partner for `a`: often close in exponent, where cancellation and ties
// happen; sometimes far.
extended partner(operand_source& source, extended a) {
    // A spread of 70 goes just past the 64 bits of the significand, so the smaller operand may
    // overlap the larger or lie wholly below its last bit; one pair in four spreads to 200.
    const int spread = source.random()() % 4 == 0 ? 200 : 70;
    return source.next(static_cast<int>(a.exp()), spread);
}

TEST(ExtendedHardwareSweep, ArithmeticMatchesX87) {
    operand_source source(42);
    for (int i = 0; i < random_operands; ++i) {
        const extended a = source.next(0, 1100);
        // Equal operands come up every 64th time, for the exact zero of a - b and the quotient 1.
        // Exponents here stay within 1300 of zero, so no product or quotient leaves the normal
        // range of long double.
        const extended b = i % 64 == 0 ? a : partner(source, a);
        const long double ha = to_hardware(a), hb = to_hardware(b);
        ASSERT_TRUE(same_value(to_hardware(a + b), ha + hb)) << std::hexfloat << ha << " + " << hb;
        ASSERT_TRUE(same_value(to_hardware(a - b), ha - hb)) << std::hexfloat << ha << " - " << hb;
        ASSERT_TRUE(same_value(to_hardware(a * b), ha * hb)) << std::hexfloat << ha << " * " << hb;
        ASSERT_TRUE(same_value(to_hardware(a / b), ha / hb)) << std::hexfloat << ha << " / " << hb;
        // The root is taken of the magnitude, as a negative operand would give a NaN, which
        // same_value never accepts.
        const extended m = a.is_negative() ? -a : a;
        ASSERT_TRUE(same_value(to_hardware(sqrt(m)), std::sqrt(to_hardware(m)))) << std::hexfloat << to_hardware(m);
    }
}

TEST(ExtendedHardwareSweep, NarrowingMatchesX87) {
    operand_source source(7);
    // Centers around double's and float's subnormal and overflow boundaries,
    // and the ordinary range.
    const int centers[] = {0, -1022, -1074, 1023, -126, -149, 127};
    for (int i = 0; i < random_operands; ++i) {
        const extended x = source.next(centers[i % 7], 40);
        const long double h = to_hardware(x);
        ASSERT_TRUE(same_bits(x.to_double(), x87::stored_as_double(h))) << std::hexfloat << h;
        ASSERT_TRUE(same_bits(x.to_float(), x87::stored_as_float(h))) << std::hexfloat << h;
        // Exponents from -3 to 63 give values from 1/8 to below 2^64. At 63 the value is already
        // an integer, and below that rounding reaches 2^63 at most, so the cast cannot overflow.
        const extended small = make(false, source.exp(30, 33), source.sig());
        ASSERT_EQ(small.to_uint64(), static_cast<std::uint64_t>(std::nearbyint(to_hardware(small))))
            << std::hexfloat << to_hardware(small);
    }
}

TEST(ExtendedHardwareSweep, ExactConversionsMatchX87) {
    std::mt19937_64 random(3);
    for (int i = 0; i < random_operands; ++i) {
        const std::uint64_t bits = random();
        const double d = std::bit_cast<double>(bits);
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits >> 32));
        if (std::isfinite(d)) {
            ASSERT_TRUE(same_value(to_hardware(extended::from_double(d)), d));
        }
        if (std::isfinite(f)) {
            ASSERT_TRUE(same_value(to_hardware(extended::from_float(f)), f));
        }
        // A shift by 0 to 63 gives integers of every length, so from_integer has to normalize
        // short ones as well.
        const std::uint64_t n = bits >> (random() % 64);
        ASSERT_TRUE(same_value(to_hardware(extended::from_integer(n)), static_cast<long double>(n)));
    }
}

// Every pair of edge significands, at exponents next to each other, so
// that additions put the lost bits exactly at a tie and one unit either
// side of it.
TEST(ExtendedHardwareSweep, EdgeOperandsMatchX87) {
    std::vector<std::uint64_t> sigs = {top_bit, top_bit + 1, top_bit + 2, all_ones, all_ones - 1};
    for (int k = 0; k < 63; ++k) sigs.push_back(top_bit | (std::uint64_t{1} << k));
    // Together these lists hold 131 significands, a few of them twice, which makes about 120,000
    // pairs with the gaps below.
    for (int k = 1; k < 64; ++k) sigs.push_back(all_ones << k);
    for (std::uint64_t sa : sigs) {
        for (std::uint64_t sb : sigs) {
            // The last bit of a is worth 2^-63, so b = 2^-64, at gap 64, is exactly half of it.
            // Gap 65 is the tie when subtracting from a = 1, since the numbers just below 1 are
            // twice as dense.
            for (int gap : {0, 1, 2, 63, 64, 65, 66}) {
                // Odd gaps make b negative, which swaps the roles of the sum and the difference: a
                // + b then cancels and a - b adds.
                const extended a = make(false, 0, sa), b = make(gap % 2 == 1, -gap, sb);
                const long double ha = to_hardware(a), hb = to_hardware(b);
                ASSERT_TRUE(same_value(to_hardware(a + b), ha + hb)) << std::hexfloat << ha << " + " << hb;
                ASSERT_TRUE(same_value(to_hardware(a - b), ha - hb)) << std::hexfloat << ha << " - " << hb;
                ASSERT_TRUE(same_value(to_hardware(a * b), ha * hb)) << std::hexfloat << ha << " * " << hb;
                ASSERT_TRUE(same_value(to_hardware(a / b), ha / hb)) << std::hexfloat << ha << " / " << hb;
            }
        }
        // The odd exponent puts the operand in [2, 4), so its root lies from sqrt(2) to 2.
        const extended a = make(false, 1, sa);
        ASSERT_TRUE(same_value(to_hardware(sqrt(a)), std::sqrt(to_hardware(a))));
    }
}

#else

// Stands in for the sweeps where they are not built, so that the results show a skipped test for
// them.
TEST(ExtendedHardwareSweep, ComparedWithX87) {
    GTEST_SKIP() << "long double is not the x87 80-bit format here: no hardware reference";
}

#endif

}  // namespace
}  // namespace distancia
