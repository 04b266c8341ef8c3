/*
 * Checks 64 by 64 to 128-bit products against exact arithmetic, on pairs of edge values and then
 * on random ones, and a right shift that remembers lost bits against a table of literal results.
 */
#include "uint128.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "exact_model.h"

namespace distancia {
namespace {

constexpr std::uint64_t all_ones = ~std::uint64_t{0};

// Both products, the portable one and the one that the extended type uses
// (the compiler's 128-bit type where there is one, the portable one on
// 32-bit x86), against the exact model's.
TEST(Uint128, ProductsMatchTheExactModel) {
    const auto exact = [](std::uint64_t a, std::uint64_t b) {
        exact_model::natural product(a);
        product *= exact_model::natural(b);
        // The low half is read first because the shift changes product in place and drops it. What
        // remains fits 64 bits: even (2^64 - 1)^2 has the high half 2^64 - 2.
        const std::uint64_t lo = product.low_64_bits();
        product.shift_right(64);
        return uint128{product.to_uint64(), lo};
    };
    const std::uint64_t edges[] = {0, 1, 2, 0xffffffff, 0x100000000, all_ones, all_ones - 1,
                                   std::uint64_t{1} << 63, 0x8000000080000000};
    for (std::uint64_t a : edges) {
        for (std::uint64_t b : edges) {
            SCOPED_TRACE(testing::Message() << a << " * " << b);
            EXPECT_EQ(multiply_schoolbook(a, b), exact(a, b));
            EXPECT_EQ(multiply_64x64(a, b), exact(a, b));
        }
    }
    // The fixed seed gives the same pairs in every run; ASSERT ends the test at the first
    // mismatch.
    std::mt19937_64 random(20261222);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t a = random(), b = random();
        const uint128 expected = exact(a, b);
        ASSERT_EQ(multiply_schoolbook(a, b), expected) << a << " * " << b;
        ASSERT_EQ(multiply_64x64(a, b), expected) << a << " * " << b;
    }
}

// Any nonzero lost part is ORed into the lowest bit: 0b10100 shifted by 3 leaves 0b10 and loses
// 0b100, so 0b11 is expected.
TEST(Uint128, ShiftRightJamKeepsInexactness) {
    struct Case {
        uint128 value;
        // Counts reach 128 and beyond, where a built-in shift would be undefined; there a nonzero
        // value must give 1 and zero must give 0.
        std::int64_t count;
        uint128 expected;
        const char* why;
    };
    const Case cases[] = {
        {{0, 0b1000}, 3, {0, 1}, "exact shift leaves the jam bit clear"},
        {{0, 0b1010}, 3, {0, 1}, "a lost 1 sets the lowest bit, already 1 here"},
        {{0, 0b10100}, 3, {0, 0b11}, "a lost 1 sets the lowest bit"},
        {{1, 0}, 64, {0, 1}, "a whole half moves down exactly"},
        {{1, 1}, 64, {0, 1}, "a lost low half jams"},
        {{0b110, 0}, 65, {0, 0b11}, "past the half, bits of the high half are lost"},
        {{0b100, 0}, 65, {0, 0b10}, "past the half, exact"},
        {{all_ones, all_ones}, 127, {0, 1}, "one bit left"},
        {{0, 1}, 128, {0, 1}, "everything lost still says inexact"},
        {{0, 0}, 1000, {0, 0}, "zero stays exact"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(shift_right_jam(c.value, c.count), c.expected);
    }
}

}  // namespace
}  // namespace distancia
