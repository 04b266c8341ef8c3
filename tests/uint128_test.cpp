/*
 * Checks two operations on uint128, whose braces take the high half first and then the low. The
 * schoolbook product is compared with a native 128-bit product, first over every pair of edge
 * values and then over random operands; without a native type that test is skipped. The jamming
 * right shift runs through a table of hand-worked results.
 */
#include "uint128.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace distancia {
namespace {

constexpr std::uint64_t all_ones = ~std::uint64_t{0};

// The portable product must agree with the compiler's 128-bit type, which
// is what the extended type uses where it exists.
TEST(Uint128, SchoolbookProductMatchesNativeProduct) {
#if defined(__SIZEOF_INT128__)
    const auto native = [](std::uint64_t a, std::uint64_t b) {
        const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
        return uint128{static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
    };
    // The values sit on both sides of the 32-bit boundary and at the ends of the 64-bit range;
    // with nine of them the loops try 81 ordered pairs.
    const std::uint64_t edges[] = {0, 1, 2, 0xffffffff, 0x100000000, all_ones, all_ones - 1,
                                   std::uint64_t{1} << 63, 0x8000000080000000};
    for (std::uint64_t a : edges) {
        for (std::uint64_t b : edges) {
            SCOPED_TRACE(testing::Message() << a << " * " << b);
            EXPECT_EQ(multiply_schoolbook(a, b), native(a, b));
        }
    }
    std::mt19937_64 random(20261222);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t a = random(), b = random();
        ASSERT_EQ(multiply_schoolbook(a, b), native(a, b)) << a << " * " << b;
    }
#else
    GTEST_SKIP() << "no 128-bit integer type to compare with";
#endif
}

TEST(Uint128, ShiftRightJamKeepsInexactness) {
    struct Case {
        uint128 value;
        std::int64_t count;
        uint128 expected;
        const char* why;
    };
    // Lost bits are ORed into bit 0 of the result: 0b10100 shifted by 3 leaves 0b10, and the lost
    // 0b100 turns it into 0b11.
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
