#include "extended.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "exact_model.h"
#include "x87.h"

namespace distancia {
namespace {

constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t all_ones = ~std::uint64_t{0};

// Returns sign * sig * 2^(exp - 63) exactly; requires sig's top bit set.
extended make(bool negative, int exp, std::uint64_t sig) {
    extended x = extended::from_integer(sig);
    // Powers of two multiply exactly; a double holds only up to 2^1023.
    for (int k = exp - 63; k != 0;) {
        const int step = std::clamp(k, -1000, 1000);
        x = x * extended::from_double(std::ldexp(1.0, step));
        k -= step;
    }
    return negative ? -x : x;
}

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
        const float got = extended::from_double(c.value).to_float();
        EXPECT_TRUE(same_bits(got, c.expected)) << std::hexfloat << got;
    }
}

TEST(Extended, ZerosCarryTheirSigns) {
    const extended one = extended::from_integer(1);
    const extended minus_zero = extended::from_double(-0.0);
    EXPECT_TRUE(same_bits((one - one).to_double(), 0.0)) << "an exact zero difference is +0";
    EXPECT_TRUE(same_bits((minus_zero + minus_zero).to_double(), -0.0));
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
    EXPECT_EQ(extended::from_integer(all_ones).to_uint64(), all_ones);
}

// A double product rounds once: through the extended format first, the
// two rows would round the other way (to 64 bits onto a tie, then to even).
TEST(Extended, MultipliesToDoubleWithOneRounding) {
    struct Case {
        double a, b, expected;
        const char* why;
    };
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
    const int spread = FLT_EVAL_METHOD == 0 ? 600 : 500;  // 600 leaves the normal range
    std::mt19937_64 random(53);
    const auto factor = [&] {
        const double sig = 1.0 + static_cast<double>(random() >> 12) * 0x1p-52;
        return std::ldexp(sig, static_cast<int>(random() % static_cast<std::uint64_t>(2 * spread)) - spread);
    };
    for (int i = 0; i < 200000; ++i) {
        const double a = factor(), b = factor();
        double expected;
        {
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
    for (int n = 0; n <= 27; ++n, five_to_n *= 5) {
        SCOPED_TRACE(n);
        const int bits = static_cast<int>(std::bit_width(five_to_n));
        const extended power = exact_power_of_ten(n);
        EXPECT_EQ(power.sig(), five_to_n << (64 - bits));
        EXPECT_EQ(power.exp(), n + bits - 1);
    }
}

TEST(Extended, ConversionsFromDoubleAndFloatAreExact) {
    std::mt19937_64 random(1);
    for (int i = 0; i < 200000; ++i) {
        const double d = std::bit_cast<double>(random());
        if (!std::isfinite(d)) continue;
        ASSERT_TRUE(same_bits(extended::from_double(d).to_double(), d)) << std::hexfloat << d;
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (!std::isfinite(f)) continue;
        ASSERT_TRUE(same_bits(extended::from_float(f).to_float(), f)) << std::hexfloat << f;
        ASSERT_TRUE(same_bits(extended::from_float(f).to_double(), static_cast<double>(f)));
    }
}

TEST(Extended, TimesTenIsTheProductWithTen) {
    const extended ten = extended::from_integer(10);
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
        ASSERT_TRUE(got.sig() == expected.sig() && got.exp() == expected.exp() &&
                    got.is_negative() == expected.is_negative())
            << std::hex << x.sig() << " * 2^" << std::dec << x.exp();
    }
}

TEST(Extended, RepeatedTimesTenKeepsSignZeroAndExponent) {
    struct Case {
        extended x;
        std::uint64_t steps;
        const char* why;
    };
    const Case cases[] = {
        {extended{}, 100, "+0 stays +0"},
        {extended::from_double(-0.0), 100, "-0 stays -0"},
        {make(true, 40, 0xcccccccccccccccd), 0, "no step is the value itself"},
        {make(true, 40, 0xcccccccccccccccd), 47, "a negative value keeps its sign"},
        {make(false, -3000, all_ones), 64, "an exponent far below double's"},
        {make(false, 1 << 20, top_bit), 1000, "and far above"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        extended expected = c.x;
        for (std::uint64_t i = 0; i < c.steps; ++i) expected = expected.times_ten();
        const extended got = c.x.times_ten(c.steps);
        EXPECT_TRUE(got.is_negative() == expected.is_negative() && got.exp() == expected.exp() &&
                    got.sig() == expected.sig())
            << std::hex << got.sig() << " * 2^" << std::dec << got.exp();
    }
}

// The sweeps of times_ten(steps) against the step-by-step chain of the
// exact model.  How much of each family they take: all of it in an
// optimised build, a reduced part where the build runs slowly (Debug, the
// sanitizers, i386), as the build says; DISTANCIA_SWEEP_SCALE in the
// environment sets another factor, for a longer run.
double sweep_scale() {
    if (const char* scale = std::getenv("DISTANCIA_SWEEP_SCALE")) {
        char* end = nullptr;
        const double factor = std::strtod(scale, &end);
        if (end == scale || *end != '\0' || !(factor > 0 && factor < 1e6)) {
            std::fprintf(stderr, "DISTANCIA_SWEEP_SCALE must be a positive number, not \"%s\"\n", scale);
            std::abort();
        }
        return factor;
    }
#ifdef DISTANCIA_REDUCED_SWEEPS
    return 1.0 / 8;
#else
    return 1.0;
#endif
}

std::uint64_t scaled(double count) { return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(count * sweep_scale())); }

constexpr int longest_chain = 64;

// The reference: the exact model's single step taken 1 to 64 times from
// sig * 2^0.
class reference_chain {
public:
    explicit reference_chain(std::uint64_t sig) {
        exact_model::mantissa m{sig, 0};
        steps_[0] = m;
        for (int i = 1; i <= longest_chain; ++i) {
            exact_model::times_ten(m);
            steps_[static_cast<std::size_t>(i)] = m;
        }
    }

    const exact_model::mantissa& after(int steps) const { return steps_[static_cast<std::size_t>(steps)]; }
    // The shift of step i (0-based): 3 or 4.
    int shift(int i) const { return static_cast<int>(after(i + 1).exp - after(i).exp); }
    // Whether step i's product lies on a midpoint between two results.
    bool ties(int i) const {
        const int h = shift(i);
        const std::uint64_t dropped = (10 * after(i).sig) & ((std::uint64_t{1} << h) - 1);
        return dropped == std::uint64_t{1} << (h - 1);
    }

private:
    std::array<exact_model::mantissa, longest_chain + 1> steps_{};
};

// Compares sig.times_ten(n), for each n given, with the reference chain;
// false, with a failure, at the first difference.
bool matches_the_chain(std::uint64_t sig, std::span<const int> step_counts) {
    const reference_chain chain(sig);
    const extended x = extended::from_integer(sig);
    for (const int n : step_counts) {
        const extended got = x.times_ten(static_cast<std::uint64_t>(n));
        const exact_model::mantissa& expected = chain.after(n);
        if (got.sig() != expected.sig || got.exp() - 63 != expected.exp) {
            ADD_FAILURE() << "from 0x" << std::hex << sig << ", " << std::dec << n << " steps: 0x" << std::hex
                          << got.sig() << " * 2^" << std::dec << got.exp() - 63 << " instead of 0x" << std::hex
                          << expected.sig << " * 2^" << std::dec << expected.exp;
            return false;
        }
    }
    return true;
}

// Each significand over the whole chain and over one more length, which
// runs through 1 to 63 as `index` does, so that every remainder of single
// steps after the multi-step ones meets every kind of start.
bool matches_over_the_chain(std::uint64_t sig, std::uint64_t index) {
    const std::array<int, 2> step_counts = {longest_chain, 1 + static_cast<int>(index % (longest_chain - 1))};
    return matches_the_chain(sig, step_counts);
}

bool matches_over_every_length(std::uint64_t sig) {
    static const std::array<int, longest_chain> every_length = [] {
        std::array<int, longest_chain> lengths{};
        for (int n = 1; n <= longest_chain; ++n) lengths[static_cast<std::size_t>(n - 1)] = n;
        return lengths;
    }();
    return matches_the_chain(sig, every_length);
}

// The significands where the shifts of the first three steps change, found
// on the reference by a search over the octave: the first of each run of
// significands that share their three shifts.
std::vector<std::uint64_t> where_three_shifts_change() {
    const auto shifts = [](std::uint64_t sig) {
        const reference_chain chain(sig);
        return chain.shift(0) * 100 + chain.shift(1) * 10 + chain.shift(2);
    };
    std::vector<std::uint64_t> changes;
    // Probes close enough that no run of shifts lies between two of them.
    constexpr std::uint64_t probes = 1 << 12, spacing = top_bit / probes;
    for (std::uint64_t k = 0; k < probes; ++k) {
        const std::uint64_t probe = top_bit + k * spacing, next = k + 1 == probes ? all_ones : probe + spacing;
        if (shifts(probe) == shifts(next)) continue;
        std::uint64_t low = probe, high = next;
        while (high - low > 1) {
            const std::uint64_t middle = low + (high - low) / 2;
            (shifts(middle) == shifts(probe) ? low : high) = middle;
        }
        changes.push_back(high);
    }
    return changes;
}

TEST(ExtendedSweep, RepeatedTimesTenAtTheEdgesOfTheOctave) {
    const std::uint64_t count = scaled(1 << 20);
    for (std::uint64_t j = 0; j < count; ++j) {
        ASSERT_TRUE(matches_over_the_chain(top_bit + j, j)) << "2^63 + " << j;
        ASSERT_TRUE(matches_over_the_chain(all_ones - j, j)) << "2^64 - 1 - " << j;
    }
}

TEST(ExtendedSweep, RepeatedTimesTenWhereTheShiftsChange) {
    const std::vector<std::uint64_t> changes = where_three_shifts_change();
    ASSERT_EQ(changes.size(), 3u) << "four runs of three shifts";
    EXPECT_EQ(changes.back(), 0xcccccccccccccccd) << "the first step's shift changes where 10 * sig reaches 2^67";
    const std::uint64_t around = scaled(1 << 19);
    for (const std::uint64_t change : changes) {
        SCOPED_TRACE(change);
        for (std::uint64_t j = 0; j < 64; ++j) {
            ASSERT_TRUE(matches_over_every_length(change + j));
            ASSERT_TRUE(matches_over_every_length(change - 1 - j));
        }
        for (std::uint64_t j = 0; j < around; ++j) {
            ASSERT_TRUE(matches_over_the_chain(change + j, j));
            ASSERT_TRUE(matches_over_the_chain(change - 1 - j, j));
        }
    }
}

// Every pattern of low bits that three steps' roundings can look at (their
// kept bits lie at most 3 + 3 + 4 bits up, since at most one of three steps
// shifts by 4; twelve bits are taken), in every
// run of the three steps' shifts, near each end of the run and inside it.
TEST(ExtendedSweep, RepeatedTimesTenOverEveryLowPatternAndShifts) {
    std::vector<std::uint64_t> changes = where_three_shifts_change();
    changes.insert(changes.begin(), top_bit);
    constexpr int low_bits = 12;
    constexpr std::uint64_t low_mask = (std::uint64_t{1} << low_bits) - 1;
    std::mt19937_64 random(17);
    for (std::size_t run = 0; run < changes.size(); ++run) {
        SCOPED_TRACE(run);
        const std::uint64_t first = changes[run];
        const std::uint64_t last = run + 1 < changes.size() ? changes[run + 1] - 1 : all_ones;
        // High parts whose every low pattern stays inside the run.
        const std::uint64_t lowest = (first + low_mask) & ~low_mask, highest = (last - low_mask) & ~low_mask;
        const std::uint64_t inside = (lowest + random() % (highest - lowest)) & ~low_mask;
        for (const std::uint64_t high : {lowest, inside, highest}) {
            for (std::uint64_t low = 0; low <= low_mask; ++low) {
                ASSERT_TRUE(matches_over_every_length(high | low));
            }
        }
    }
}

// Significands whose first steps each land on a midpoint, found from the
// low bits up: step i's rounding looks only at the bits of sig below its
// kept bit, so choosing the next few bits above those the earlier ties
// fixed keeps those ties.  A part of each branch of the search is followed.
void collect_tie_chains(std::uint64_t sig, int fixed_bits, int ties, std::mt19937_64& random,
                        std::vector<std::uint64_t>& found, int& longest) {
    constexpr int chosen_bits = 5, free_bits = 48;
    if (ties >= 2) found.push_back(sig);
    longest = std::max(longest, ties);
    if (fixed_bits + chosen_bits > free_bits) return;
    const std::uint64_t field = ((std::uint64_t{1} << chosen_bits) - 1) << fixed_bits;
    // Two branches near the root, one further down: a few thousand chains.
    const int branches = ties < 6 ? 2 : 1;
    int followed = 0;
    const std::uint64_t start = random();
    for (std::uint64_t v = 0; v < (std::uint64_t{1} << chosen_bits) && followed < branches; ++v) {
        const std::uint64_t candidate = (sig & ~field) | (((v + start) << fixed_bits) & field);
        const reference_chain chain(candidate);
        bool all_tie = true;
        for (int i = 0; i <= ties && all_tie; ++i) all_tie = chain.ties(i);
        if (!all_tie) continue;
        ++followed;
        collect_tie_chains(candidate, static_cast<int>(chain.after(ties + 1).exp), ties + 1, random, found,
                           longest);
    }
}

TEST(ExtendedSweep, RepeatedTimesTenThroughChainsOfTies) {
    std::mt19937_64 random(18);
    std::vector<std::uint64_t> found;
    int longest = 0;
    const std::uint64_t high_parts = scaled(1024);
    for (std::uint64_t i = 0; i < high_parts; ++i) {
        collect_tie_chains(top_bit | (random() << 48), 0, 0, random, found, longest);
    }
    EXPECT_GE(longest, 10) << "the search finds long chains of ties";
    for (const std::uint64_t sig : found) ASSERT_TRUE(matches_over_every_length(sig));
}

TEST(ExtendedSweep, RepeatedTimesTenFromRandomSignificands) {
    std::mt19937_64 random(19);
    const std::uint64_t count = scaled(1e7);
    for (std::uint64_t i = 0; i < count; ++i) ASSERT_TRUE(matches_over_the_chain(top_bit | random(), i));
}

// The x87's 80-bit format, where the compiler has it, is an independent
// model of every operation: compare bit for bit.
#if LDBL_MANT_DIG == 64

long double to_hardware(extended x) {
    if (x.is_zero()) return x.is_negative() ? -0.0L : 0.0L;
    const long double magnitude = std::ldexp(static_cast<long double>(x.sig()), static_cast<int>(x.exp() - 63));
    return x.is_negative() ? -magnitude : magnitude;
}

bool same_value(long double a, long double b) { return a == b && std::signbit(a) == std::signbit(b); }

// Operands of the shapes that break rounding: single-bit and all-ones
// significands, runs that put the lost bits exactly at or one unit either
// side of a tie, and plain random ones; exponents over the range that the
// program meets and beyond double's.
class operand_source {
public:
    explicit operand_source(std::uint64_t seed) : random_(seed) {}

    std::uint64_t sig() {
        const std::uint64_t bits = random_();
        switch (bits % 8) {
        case 0: return top_bit;
        case 1: return all_ones;
        case 2: return top_bit | (std::uint64_t{1} << (random_() % 63));
        case 3: return all_ones << (random_() % 63);
        case 4: return top_bit | (all_ones >> (1 + random_() % 63));
        case 5: return (top_bit | random_()) & ~((std::uint64_t{1} << (random_() % 40)) - 1);
        default: return top_bit | random_();
        }
    }

    int exp(int center, int spread) {
        return center + static_cast<int>(random_() % static_cast<std::uint64_t>(2 * spread + 1)) - spread;
    }

    bool sign() { return (random_() & 1) != 0; }

    extended next(int center, int spread) { return make(sign(), exp(center, spread), sig()); }

    std::mt19937_64& random() { return random_; }

private:
    std::mt19937_64 random_;
};

constexpr int random_operands = 1'000'000;

// A partner for `a`: often close in exponent, where cancellation and ties
// happen; sometimes far.
extended partner(operand_source& source, extended a) {
    const int spread = source.random()() % 4 == 0 ? 200 : 70;
    return source.next(static_cast<int>(a.exp()), spread);
}

TEST(ExtendedHardware, ArithmeticMatchesX87) {
    operand_source source(42);
    for (int i = 0; i < random_operands; ++i) {
        const extended a = source.next(0, 1100);
        const extended b = i % 64 == 0 ? a : partner(source, a);
        const long double ha = to_hardware(a), hb = to_hardware(b);
        ASSERT_TRUE(same_value(to_hardware(a + b), ha + hb)) << std::hexfloat << ha << " + " << hb;
        ASSERT_TRUE(same_value(to_hardware(a - b), ha - hb)) << std::hexfloat << ha << " - " << hb;
        ASSERT_TRUE(same_value(to_hardware(a * b), ha * hb)) << std::hexfloat << ha << " * " << hb;
        ASSERT_TRUE(same_value(to_hardware(a / b), ha / hb)) << std::hexfloat << ha << " / " << hb;
        const extended m = a.is_negative() ? -a : a;
        ASSERT_TRUE(same_value(to_hardware(sqrt(m)), std::sqrt(to_hardware(m)))) << std::hexfloat << to_hardware(m);
    }
}

TEST(ExtendedHardware, NarrowingMatchesX87) {
    operand_source source(7);
    // Centers around double's and float's subnormal and overflow boundaries,
    // and the ordinary range.
    const int centers[] = {0, -1022, -1074, 1023, -126, -149, 127};
    for (int i = 0; i < random_operands; ++i) {
        const extended x = source.next(centers[i % 7], 40);
        const long double h = to_hardware(x);
        ASSERT_TRUE(same_bits(x.to_double(), x87::stored_as_double(h))) << std::hexfloat << h;
        ASSERT_TRUE(same_bits(x.to_float(), x87::stored_as_float(h))) << std::hexfloat << h;
        const extended small = make(false, source.exp(30, 33), source.sig());
        ASSERT_EQ(small.to_uint64(), static_cast<std::uint64_t>(std::nearbyint(to_hardware(small))))
            << std::hexfloat << to_hardware(small);
    }
}

TEST(ExtendedHardware, ExactConversionsMatchX87) {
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
        const std::uint64_t n = bits >> (random() % 64);
        ASSERT_TRUE(same_value(to_hardware(extended::from_integer(n)), static_cast<long double>(n)));
    }
}

// Every pair of edge significands, at exponents next to each other, so
// that additions put the lost bits exactly at a tie and one unit either
// side of it.
TEST(ExtendedHardware, EdgeOperandsMatchX87) {
    std::vector<std::uint64_t> sigs = {top_bit, top_bit + 1, top_bit + 2, all_ones, all_ones - 1};
    for (int k = 0; k < 63; ++k) sigs.push_back(top_bit | (std::uint64_t{1} << k));
    for (int k = 1; k < 64; ++k) sigs.push_back(all_ones << k);
    for (std::uint64_t sa : sigs) {
        for (std::uint64_t sb : sigs) {
            for (int gap : {0, 1, 2, 63, 64, 65, 66}) {
                const extended a = make(false, 0, sa), b = make(gap % 2 == 1, -gap, sb);
                const long double ha = to_hardware(a), hb = to_hardware(b);
                ASSERT_TRUE(same_value(to_hardware(a + b), ha + hb)) << std::hexfloat << ha << " + " << hb;
                ASSERT_TRUE(same_value(to_hardware(a - b), ha - hb)) << std::hexfloat << ha << " - " << hb;
                ASSERT_TRUE(same_value(to_hardware(a * b), ha * hb)) << std::hexfloat << ha << " * " << hb;
                ASSERT_TRUE(same_value(to_hardware(a / b), ha / hb)) << std::hexfloat << ha << " / " << hb;
            }
        }
        const extended a = make(false, 1, sa);
        ASSERT_TRUE(same_value(to_hardware(sqrt(a)), std::sqrt(to_hardware(a))));
    }
}

#else

TEST(ExtendedHardware, ComparedWithX87) {
    GTEST_SKIP() << "long double is not the x87 80-bit format here: no hardware reference";
}

#endif

}  // namespace
}  // namespace distancia
