/*
 * Checks multi-limb arithmetic in two ways. Products of limb vectors are rebuilt as exact_model
 * naturals and compared with the model's own product. Powers, shifts and the multiplication by one
 * limb are checked through compare, by reaching one value along two routes or by bracketing it
 * between powers of two.
 */
#include "big_integer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "exact_model.h"

namespace distancia {
namespace {

constexpr std::uint64_t all_ones = ~std::uint64_t{0};

// Takes limbs least significant first, so it walks from the last one down. Each limb goes in as
// two 32-bit halves, the upper first: {5, 1} becomes 1 * 2^64 + 5.
exact_model::natural natural_of(const std::vector<std::uint64_t>& limbs) {
    exact_model::natural value;
    for (std::size_t i = limbs.size(); i-- > 0;) {
        value <<= 32;
        value += static_cast<std::uint32_t>(limbs[i] >> 32);
        value <<= 32;
        value += static_cast<std::uint32_t>(limbs[i]);
    }
    return value;
}

// Limbs of all ones carry through every column; single top bits and ones
// put the carries at the ends.
TEST(BigInteger, LimbProductsMatchTheExactModel) {
    std::mt19937_64 random(64);
    const std::uint64_t edges[] = {0, 1, all_ones, std::uint64_t{1} << 63, 0xffffffff};
    for (int i = 0; i < 2000; ++i) {
        std::vector<std::uint64_t> a(1 + static_cast<std::size_t>(random() % 5)), b(1 + static_cast<std::size_t>(random() % 5));
        for (std::uint64_t& limb : a) limb = i % 2 ? random() : edges[random() % 5];
        for (std::uint64_t& limb : b) limb = i % 3 ? random() : edges[random() % 5];
        // The product of m and n limbs fits in m + n limbs. Filling them with a nonzero pattern
        // first makes a limb that multiply_limbs leaves unwritten show in the comparison.
        std::vector<std::uint64_t> product(a.size() + b.size(), 0x5a5a5a5a5a5a5a5a);
        multiply_limbs(a, b, product);
        exact_model::natural expected = natural_of(a);
        expected *= natural_of(b);
        ASSERT_EQ(natural_of(product), expected) << a.size() << " by " << b.size() << " limbs";
    }
}

// 5^n formed by squaring must equal 5^(n-1) times 5, and lie between the
// powers of two that the exact model's bit length gives.
TEST(BigInteger, PowersOfFiveAreExact) {
    // 5^27 is the last power that fits one limb and 5^55 the last that fits two. Every n here is
    // at least 1, as n - 1 would wrap at 0.
    const std::uint64_t exponents[] = {1, 2, 27, 28, 55, 56, 63, 64, 127, 128, 1000, 4095, 4096, 100000};
    for (std::uint64_t n : exponents) {
        SCOPED_TRACE(n);
        big_integer times_five = big_integer::power_of_five(n - 1);
        times_five.multiply_by_limb(5);
        EXPECT_EQ(compare(big_integer::power_of_five(n), times_five), 0);
        const std::uint64_t bits = exact_model::natural::power(5, n).bit_length();
        // For n = 2 the power is 25, five bits long, so it must lie between 16 and 32. Both bounds
        // are strict, since an odd number above 1 is no power of two.
        big_integer below(1), above(1);
        below.shift_left(bits - 1);
        above.shift_left(bits);
        EXPECT_EQ(compare(below, big_integer::power_of_five(n)), -1);
        EXPECT_EQ(compare(big_integer::power_of_five(n), above), -1);
    }
    EXPECT_EQ(compare(big_integer::power_of_five(0), big_integer(1)), 0);
}

TEST(BigInteger, ShiftsAndComparisons) {
    struct Case {
        std::uint64_t value;
        std::uint64_t first, second;  // two shifts that add up to the same
        const char* why;
    };
    const Case cases[] = {
        {all_ones, 64, 0, "whole limbs"},
        {all_ones, 1, 63, "a bit, then the rest of a limb"},
        {std::uint64_t{1} << 63, 65, 63, "past two limbs"},
        {3, 0, 0, "no shift"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        big_integer once(c.value), twice(c.value);
        once.shift_left(c.first + c.second);
        twice.shift_left(c.first);
        twice.shift_left(c.second);
        EXPECT_EQ(compare(once, twice), 0);
        // One more shift doubles the value, which makes it strictly larger only because no row
        // starts from 0.
        big_integer larger(c.value);
        larger.shift_left(c.first + c.second + 1);
        EXPECT_EQ(compare(once, larger), -1);
        EXPECT_EQ(compare(larger, once), 1);
        big_integer by_two(c.value);
        by_two.shift_left(c.first + c.second);
        by_two.multiply_by_limb(2);
        EXPECT_EQ(compare(by_two, larger), 0) << "a doubling is a shift by one";
    }
    EXPECT_EQ(compare(big_integer(0), big_integer(0)), 0);
    EXPECT_EQ(compare(big_integer(0), big_integer(1)), -1);
}

}  // namespace
}  // namespace distancia
