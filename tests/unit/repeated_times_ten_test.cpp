#include "repeated_times_ten.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <vector>

#include "exact_model.h"
#include "extended.h"

namespace distancia {
namespace {

constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t all_ones = ~std::uint64_t{0};

// The reference: the single step taken `steps` times.
extended step_by_step(extended x, std::uint64_t steps) {
    for (; steps; --steps) x = x.times_ten();
    return x;
}

TEST(RepeatedTimesTen, KeepsSignZeroAndExponent) {
    struct Case {
        extended x;
        std::uint64_t steps;
        const char* why;
    };
    const Case cases[] = {
        {extended{}, 100, "+0 stays +0"},
        {extended::from_double(-0.0), 100, "-0 stays -0"},
        {extended::from_parts(true, 40, 0xcccccccccccccccd), 0, "no step is the value itself"},
        {extended::from_parts(true, 40, 0xcccccccccccccccd), 47, "a negative value keeps its sign"},
        {extended::from_parts(false, -3000, all_ones), 64, "an exponent far below double's"},
        {extended::from_parts(false, 1 << 20, top_bit), 1000, "and far above"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const extended expected = step_by_step(c.x, c.steps), got = repeated_times_ten(c.x, c.steps);
        EXPECT_TRUE(got.is_negative() == expected.is_negative() && got.exp() == expected.exp() &&
                    got.sig() == expected.sig())
            << std::hex << got.sig() << " * 2^" << std::dec << got.exp();
    }
}

// The sweeps of repeated_times_ten against the single steps, whose chain
// the exact model checks step by step.  How much of each family they
// take: all of it in an optimised build, a reduced part where the build
// runs slowly (Debug, the sanitizers, i386), as the build says;
// DISTANCIA_SWEEP_SCALE in the environment sets another factor, for a
// longer run.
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

// The reference over a whole chain: the single step taken 0 to 64 times
// from sig * 2^0, each step's result kept, as the plain loop gives it;
// beside it the exact model's single step, the same number of times.
class reference_chain {
public:
    explicit reference_chain(std::uint64_t sig) {
        extended x = extended::from_integer(sig);
        exact_model::mantissa m{sig, 0};
        for (std::size_t steps = 0;; ++steps) {
            steps_[steps] = x;
            exact_steps_[steps] = m;
            if (steps == longest_chain) break;
            x = x.times_ten();
            exact_model::times_ten(m);
        }
    }

    const extended& after(int steps) const { return steps_[static_cast<std::size_t>(steps)]; }
    const exact_model::mantissa& exact_after(int steps) const { return exact_steps_[static_cast<std::size_t>(steps)]; }
    // What the first `steps` steps have shifted by in all.
    int shifted_by(int steps) const { return static_cast<int>(after(steps).exp() - after(0).exp()); }
    // The shift of step i (0-based): 3 or 4.
    int shift(int i) const { return shifted_by(i + 1) - shifted_by(i); }
    // Whether step i's product lies on a midpoint between two results.
    bool ties(int i) const {
        const int h = shift(i);
        const std::uint64_t dropped = (10 * after(i).sig()) & ((std::uint64_t{1} << h) - 1);
        return dropped == std::uint64_t{1} << (h - 1);
    }

private:
    std::array<extended, longest_chain + 1> steps_{};
    std::array<exact_model::mantissa, longest_chain + 1> exact_steps_{};
};

// Compares repeated_times_ten from sig * 2^0, for each count of steps
// given, with the reference chain, and the reference with the exact
// model's, so that a fault of the single step shows as that; false, with a
// failure, at the first difference.
bool matches_the_chain(std::uint64_t sig, std::span<const int> step_counts) {
    const reference_chain chain(sig);
    const extended x = extended::from_integer(sig);
    for (const int n : step_counts) {
        const extended got = repeated_times_ten(x, static_cast<std::uint64_t>(n));
        const extended& expected = chain.after(n);
        if (got.sig() != expected.sig() || got.exp() != expected.exp()) {
            ADD_FAILURE() << "from 0x" << std::hex << sig << ", " << std::dec << n << " steps: 0x" << std::hex
                          << got.sig() << " * 2^" << std::dec << got.exp() - 63 << " instead of 0x" << std::hex
                          << expected.sig() << " * 2^" << std::dec << expected.exp() - 63;
            return false;
        }
        const exact_model::mantissa& exact = chain.exact_after(n);
        if (expected.sig() != exact.sig || expected.exp() - 63 != exact.exp) {
            ADD_FAILURE() << "from 0x" << std::hex << sig << ", " << std::dec << n << " single steps: 0x" << std::hex
                          << expected.sig() << " * 2^" << std::dec << expected.exp() - 63
                          << " instead of the exact model's 0x" << std::hex << exact.sig << " * 2^" << std::dec
                          << exact.exp;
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

TEST(RepeatedTimesTenSweep, AtTheEdgesOfTheOctave) {
    const std::uint64_t count = scaled(1 << 20);
    for (std::uint64_t j = 0; j < count; ++j) {
        ASSERT_TRUE(matches_over_the_chain(top_bit + j, j)) << "2^63 + " << j;
        ASSERT_TRUE(matches_over_the_chain(all_ones - j, j)) << "2^64 - 1 - " << j;
    }
}

TEST(RepeatedTimesTenSweep, WhereTheShiftsChange) {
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
TEST(RepeatedTimesTenSweep, OverEveryLowPatternAndShifts) {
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
        collect_tie_chains(candidate, chain.shifted_by(ties + 1), ties + 1, random, found, longest);
    }
}

TEST(RepeatedTimesTenSweep, ThroughChainsOfTies) {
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

TEST(RepeatedTimesTenSweep, FromRandomSignificands) {
    std::mt19937_64 random(19);
    const std::uint64_t count = scaled(1e7);
    for (std::uint64_t i = 0; i < count; ++i) ASSERT_TRUE(matches_over_the_chain(top_bit | random(), i));
}

}  // namespace
}  // namespace distancia
