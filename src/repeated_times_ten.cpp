#include "repeated_times_ten.h"

#include <array>
#include <cassert>
#include <cstddef>

#include "ten_times_significand.h"
#include "uint128.h"

namespace distancia {

namespace {

// Three steps of times_ten at once.  With s_0 = sig and s_(i+1) * 2^(h_i) =
// 10 * s_i + r_i, where h_i (3 or 4) is step i's shift and r_i its rounding
// (what makes the sum divisible by 2^(h_i)), the chain gives
//   s_3 * 2^S = 1000 * sig + C,   S = h_0 + h_1 + h_2,
//   C = 100 * r_0 + 10 * r_1 * 2^(h_0) + r_2 * 2^(h_0 + h_1).
// Each r_i follows from the bits of 10 * s_i at and below its kept bit,
// so from the bits of 10^(i+1) * sig + 10 * C_i up to bit S_(i+1) = h_0 +
// ... + h_i, with C_i the sum of the terms before r_i.  As 10^(i+1) holds
// i + 1 factors of two, those bits of the product depend on the bits of
// sig up to bit S_(i+1) - i - 1, at most bit 10 - 3: C is a function of
// the shifts and of sig's low 8 bits.  So is the small integer
//   delta = ((1000 * sig mod 2^S) + C) / 2^S,
// and s_3 = floor(1000 * sig / 2^S) + delta, exactly: the product and a
// table of deltas, with no step's rounding in the chain.

// The shifts depend on where sig lies: the first step shifts by 4 from
// first_step_shifts_by_four on, and the later ones follow the ratio 10/8
// or 10/16 that the earlier ones applied.  Below first_step_shifts_by_four,
// s_1 grows with sig and reaches first_step_shifts_by_four at
// second_step_shifts_by_four; below that, s_2 grows with sig and reaches it
// at third_step_shifts_by_four.  From first_step_shifts_by_four on, s_1
// lies below 10/16 * 2^64 and s_2 below 10/8 of that, so both shift by 3;
// from second_step_shifts_by_four on, s_2 lies below 10/16 * 2^64.  Four
// patterns, then, each a range of sig:
//   [2^63, third_step_shifts_by_four)                          3 3 3   S = 9
//   [third_step_shifts_by_four, second_step_shifts_by_four)    3 3 4   S = 10
//   [second_step_shifts_by_four, first_step_shifts_by_four)    3 4 3   S = 10
//   [first_step_shifts_by_four, 2^64)                          4 3 3   S = 10
constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t first_step_shifts_by_four = ten_times_shifts_by_four;

// The least sig in [2^63, below) whose `steps`-th single step (1 or 2)
// reaches first_step_shifts_by_four: where step `steps` + 1 starts
// shifting by 4.  Requires the steps before to shift by 3 all over the
// range, so that the result grows with sig and a binary search finds the
// point.
constexpr std::uint64_t least_sig_reaching_four(int steps, std::uint64_t below) {
    std::uint64_t low = top_bit, high = below;  // the answer lies in [low, high]
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        std::uint64_t s = middle;
        for (int i = 0; i < steps; ++i) s = ten_times_significand(s).sig;
        if (s >= first_step_shifts_by_four) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

constexpr std::uint64_t second_step_shifts_by_four = least_sig_reaching_four(1, first_step_shifts_by_four);
constexpr std::uint64_t third_step_shifts_by_four = least_sig_reaching_four(2, second_step_shifts_by_four);
static_assert(top_bit < third_step_shifts_by_four && third_step_shifts_by_four < second_step_shifts_by_four &&
                  second_step_shifts_by_four < first_step_shifts_by_four,
              "the four patterns of three shifts lie in this order");

// The table of deltas: indexed by the pattern (0 to 3, in the order of
// their ranges) and sig's low 8 bits, 1 KiB.
constexpr int delta_index_bits = 8;
using delta_table = std::array<std::int8_t, std::size_t{4} << delta_index_bits>;

constexpr delta_table three_step_deltas() {
    delta_table deltas{};
    // The patterns' shifts, in the order of their ranges.
    constexpr std::array<std::array<int, 3>, 4> shifts = {{{3, 3, 3}, {3, 3, 4}, {3, 4, 3}, {4, 3, 3}}};
    for (std::size_t pattern = 0; pattern < shifts.size(); ++pattern) {
        for (std::uint64_t low = 0; low < (std::uint64_t{1} << delta_index_bits); ++low) {
            // w stands for 10^i * sig + C_i modulo 2^64, with sig's bits
            // above the low ones taken as 0: in the bits that the
            // roundings look at, it is the exact value.
            std::uint64_t w = low;
            std::int64_t c = 0;
            int scaled_by = 0;  // h_0 + ... + h_(i-1)
            for (const int shift : shifts[pattern]) {
                const std::uint64_t product = 10 * w;
                const std::uint64_t dropped = (product >> scaled_by) & ((std::uint64_t{1} << shift) - 1);
                const std::uint64_t kept = product >> (scaled_by + shift);
                const std::uint64_t up = round_increment(kept, dropped << (64 - shift));
                const std::int64_t r = static_cast<std::int64_t>(up << shift) - static_cast<std::int64_t>(dropped);
                w = product + (static_cast<std::uint64_t>(r) << scaled_by);
                c = 10 * c + r * (std::int64_t{1} << scaled_by);
                scaled_by += shift;
            }
            const auto product_rest = static_cast<std::int64_t>((1000 * low) & ((std::uint64_t{1} << scaled_by) - 1));
            const std::int64_t sum = product_rest + c;
            const std::int64_t delta = sum / (std::int64_t{1} << scaled_by);
            assert(delta * (std::int64_t{1} << scaled_by) == sum && "1000 * sig + C is a multiple of 2^S");
            assert(delta >= -128 && delta <= 127);
            deltas[static_cast<std::size_t>((pattern << delta_index_bits) + low)] = static_cast<std::int8_t>(delta);
        }
    }
    return deltas;
}

constexpr delta_table deltas = three_step_deltas();

}  // namespace

extended repeated_times_ten(extended x, std::uint64_t steps) {
    if (x.is_zero()) return x;
    std::uint64_t sig = x.sig();
    std::int64_t exp = x.exp();
    // Each block moves sig's place within its octave by the same small
    // amount, log2(1000) - 10 octaves (about -1/29), so along a chain the
    // pattern stays the same for about nine blocks at a time: plain
    // compares, which may become well-predicted branches that take the
    // pattern's part of the table lookup off the chain.  The block stays
    // written out in the loop: as a function returning sig and its shift,
    // GCC's code took a tenth longer a step.
    for (; steps >= 3; steps -= 3) {
        const uint128 product = multiply_64x64(sig, 1000);
        const unsigned past_third = sig >= third_step_shifts_by_four ? 1 : 0;
        const unsigned pattern = past_third + (sig >= second_step_shifts_by_four ? 1 : 0) +
                                 (sig >= first_step_shifts_by_four ? 1 : 0);
        const int scaled_by = 9 + static_cast<int>(past_third);
        const std::uint64_t low = sig & ((std::uint64_t{1} << delta_index_bits) - 1);
        const std::int8_t delta = deltas[static_cast<std::size_t>((pattern << delta_index_bits) + low)];
        sig = ((product.hi << (64 - scaled_by)) | (product.lo >> scaled_by)) +
              static_cast<std::uint64_t>(static_cast<std::int64_t>(delta));
        exp += scaled_by;
    }
    x = extended::from_parts(x.is_negative(), exp, sig);
    for (; steps != 0; --steps) x = x.times_ten();
    return x;
}

}  // namespace distancia
