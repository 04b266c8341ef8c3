#include "division_by_power_of_ten.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "exact_model.h"

namespace distancia {
namespace {

// Returns x * 2^e exactly; a double holds powers of two only up to 2^1023.
extended scaled(extended x, std::int64_t e) {
    while (e != 0) {
        const std::int64_t step = std::clamp<std::int64_t>(e, -1000, 1000);
        x = x * extended::from_double(std::ldexp(1.0, static_cast<int>(step)));
        e -= step;
    }
    return x;
}

extended from_model(const exact_model::mantissa& m) { return scaled(extended::from_integer(m.sig), m.exp); }

std::uint32_t bits_of(float f) { return std::bit_cast<std::uint32_t>(f); }

constexpr std::uint64_t five_to_16 = 152587890625;

// m = (2 sig + 1) * 5^16 * 2^(exp - 1 + 16), so that m / 10^16 is exactly
// the midpoint above the float sig * 2^exp; `nudge` moves m by that many
// units of its last place.
extended tie_above(std::uint32_t bits, int nudge = 0) {
    const exact_model::float_value f = exact_model::value_of_pattern(bits);
    const std::uint64_t m = (2 * f.sig + 1) * five_to_16;
    return scaled(extended::from_integer(m + static_cast<std::uint64_t>(nudge)), f.exp - 1 + 16);
}

// Which stage decides a rounding.
enum stage { first_estimate,
             escalation,
             exact_comparison };

struct staged_quotient {
    float value;
    stage decided_by;
};

// m / 10^n from the estimates of the given widths in turn, then the exact
// comparison, as divide_by_power_of_ten forms it from its own widths.
staged_quotient round_in_stages(extended m, std::uint64_t n, const std::vector<int>& widths) {
    quotient_bracket bracket{};
    for (std::size_t i = 0; i < widths.size(); ++i) {
        bracket = estimate_quotient(m, n, widths[i]);
        if (bracket.decided()) return {bracket.low, i == 0 ? first_estimate : escalation};
    }
    return {round_by_exact_comparison(m, n, bracket), exact_comparison};
}

// Rounding cases with exact expected results.  A quotient exactly on a
// midpoint needs n <= 27; the program meets only n > 308, where none is,
// but the rounding is exact for any n.
TEST(DivisionByPowerOfTen, TiesAndExactValues) {
    struct Case {
        extended m;
        std::uint64_t n;
        std::uint32_t expected_bits;
        stage decided_by;
        const char* why;
    };
    const Case cases[] = {
        {tie_above(0x3f800000), 16, 0x3f800000, exact_comparison,
         "a tie above 1 goes down to the even 1: only the exact comparison can tell"},
        {tie_above(0x3f800001), 16, 0x3f800002, exact_comparison, "a tie above an odd float goes up"},
        {tie_above(0x00000000), 16, 0x00000000, exact_comparison, "half the least subnormal ties to zero"},
        {tie_above(0x00000001), 16, 0x00000002, exact_comparison, "and one and a half of it up to two"},
        {tie_above(0x007fffff), 16, 0x00800000, exact_comparison, "the top subnormal ties up to the least normal"},
        {tie_above(0x7f7fffff), 16, 0x7f800000, exact_comparison, "the midpoint to 2^128 ties to the infinity"},
        {tie_above(0x3f800000, 1), 16, 0x3f800001, first_estimate, "one unit of m above a tie"},
        {tie_above(0x3f800000, -1), 16, 0x3f800000, first_estimate, "one unit of m below it"},
        {tie_above(0x3f800001, -1), 16, 0x3f800001, first_estimate, "below a tie that would go up"},
        {extended::from_integer(15 * 1000000000000000), 16, 0x3fc00000, first_estimate,
         "a quotient exactly on a float: 1.5"},
        {extended::from_integer(1), 1, 0x3dcccccd, first_estimate, "0.1"},
        {extended::from_double(0x1p200), 1, 0x7f800000, first_estimate, "far above the float range"},
        {extended::from_integer(1), 60, 0x00000000, first_estimate, "far below the subnormals"},
        {extended::from_integer(71), 47, 0x00000001, first_estimate, "7.1e-46 lies just above half the least subnormal"},
        {extended::from_integer(7), 46, 0x00000000, first_estimate, "7e-46 just below it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const float q = divide_by_power_of_ten(c.m, c.n);
        EXPECT_EQ(bits_of(q), c.expected_bits) << std::hexfloat << q;
        const quotient_bracket first = estimate_quotient(c.m, c.n, 2);
        EXPECT_EQ(first.decided(), c.decided_by == first_estimate);
        if (first.decided()) {
            EXPECT_EQ(bits_of(first.low), c.expected_bits);
        }
        EXPECT_EQ(estimate_quotient(c.m, c.n, widest_estimate_limbs).decided(), c.decided_by == first_estimate)
            << "a tie is left to the exact comparison at every width";
        for (const std::vector<int>& widths : {std::vector{1}, std::vector{1, 2}, std::vector{16}}) {
            EXPECT_EQ(bits_of(round_in_stages(c.m, c.n, widths).value), c.expected_bits)
                << "the same from other widths, the first " << widths.front() << " limbs";
        }
    }
}

// The near-midpoint answers of the reader's test, at three lengths, each
// rounded with the program's precisions and from lower ones, against the
// exact model: every stage must round right, and the lower precisions must
// reach the later stages.  Prints the share of answers each stage decides.
TEST(DivisionByPowerOfTen, NearMidpointsRoundAsTheExactModelSays) {
    std::mt19937_64 random(99);
    struct Length {
        int digits;
        int random_targets;
    };
    const Length lengths[] = {{400, 14}, {3000, 4}, {100000, 0}};
    struct Schedule {
        std::vector<int> widths;
        const char* name;
        int decided[3] = {};
    };
    Schedule schedules[] = {
        {{2, 4, 8, widest_estimate_limbs}, "128 bits first (the program's)"},
        {{1, 2}, "64 bits first, escalation to 128"},
        {{1}, "64 bits, then the exact comparison"},
    };
    int answers_seen = 0;
    for (const Length& length : lengths) {
        SCOPED_TRACE(length.digits);
        std::vector<std::uint32_t> targets = exact_model::midpoint_targets(length.random_targets, random);
        if (length.digits > 10000) targets = {targets[4], targets[5]};  // 1 and FLT_MAX
        for (std::uint32_t target : targets) {
            for (const auto& answer : exact_model::near_midpoint_answers(target, length.digits, random)) {
                ++answers_seen;
                const extended m = from_model(answer.m);
                EXPECT_EQ(bits_of(divide_by_power_of_ten(m, answer.n)), answer.expected_bits)
                    << answer.text.substr(0, 30) << "...";
                for (Schedule& schedule : schedules) {
                    const staged_quotient q = round_in_stages(m, answer.n, schedule.widths);
                    EXPECT_EQ(bits_of(q.value), answer.expected_bits)
                        << schedule.name << ": " << answer.text.substr(0, 30) << "...";
                    ++schedule.decided[q.decided_by];
                }
            }
        }
    }
    EXPECT_GT(schedules[1].decided[escalation], 0);
    EXPECT_GT(schedules[2].decided[exact_comparison], 0);
    for (const Schedule& s : schedules) {
        std::printf("%d near-midpoint answers, %s: wide estimate %d, escalation %d, exact comparison %d\n",
                    answers_seen, s.name, s.decided[0], s.decided[1], s.decided[2]);
    }
}

}  // namespace
}  // namespace distancia
