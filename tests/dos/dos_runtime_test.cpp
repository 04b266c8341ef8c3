// The DOS runtime's helpers, built for this machine, against this
// compiler's own operators and comparisons and this C library's functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dos/memory_functions.h"

// The helpers as the compiler declares them for 32-bit x86.
extern "C" {
std::uint64_t __udivmoddi4(std::uint64_t, std::uint64_t, std::uint64_t*);
std::uint64_t __udivdi3(std::uint64_t, std::uint64_t);
std::uint64_t __umoddi3(std::uint64_t, std::uint64_t);
std::int64_t __divdi3(std::int64_t, std::int64_t);
std::int64_t __moddi3(std::int64_t, std::int64_t);
int __ctzdi2(std::uint64_t);
int __eqsf2(float, float);
int __nesf2(float, float);
int __ltsf2(float, float);
int __lesf2(float, float);
int __gtsf2(float, float);
int __gesf2(float, float);
int __unordsf2(float, float);
int __eqdf2(double, double);
int __nedf2(double, double);
int __ltdf2(double, double);
int __ledf2(double, double);
int __gtdf2(double, double);
int __gedf2(double, double);
int __unorddf2(double, double);
}

namespace {

using std::int64_t;
using std::uint64_t;

void expect_unsigned_division(uint64_t n, uint64_t d) {
    uint64_t rest = ~uint64_t{0};
    ASSERT_EQ(__udivmoddi4(n, d, &rest), n / d) << n << " / " << d;
    ASSERT_EQ(rest, n % d) << n << " % " << d;
    ASSERT_EQ(__udivmoddi4(n, d, nullptr), n / d);
    ASSERT_EQ(__udivdi3(n, d), n / d) << n << " / " << d;
    ASSERT_EQ(__umoddi3(n, d), n % d) << n << " % " << d;
}

void expect_signed_division(int64_t n, int64_t d) {
    // The one quotient that overflows is undefined for the operators too.
    if (n == std::numeric_limits<int64_t>::min() && d == -1) return;
    ASSERT_EQ(__divdi3(n, d), n / d) << n << " / " << d;
    ASSERT_EQ(__moddi3(n, d), n % d) << n << " % " << d;
}

// Every pair of the edges: where the 32-bit shortcut ends, where the
// shift and subtract loses the top bit, the signs' extremes.
TEST(DosRuntime, DivisionEdges) {
    const uint64_t edges[] = {
        0,
        1,
        2,
        3,
        10,  // the smallest
        0xffffffff,
        0x100000000,
        0x100000001,  // 2^32 - 1, 2^32, 2^32 + 1: the 32-bit shortcut's edge
        0x7fffffffffffffff,
        0x8000000000000000,  // 2^63 - 1, 2^63: the top bit
        0x8000000000000001,
        0xfffffffffffffffe,
        0xffffffffffffffff,  // 2^64 - 1, and as signed -1
        0xffffffff00000000,
        0xffffffff80000000,  // -2^32, -2^31
        0x123456789abcdef0,
        0xfedcba9876543210,
    };
    for (const uint64_t n : edges) {
        for (const uint64_t d : edges) {
            if (d == 0) continue;
            expect_unsigned_division(n, d);
            expect_signed_division(static_cast<int64_t>(n), static_cast<int64_t>(d));
        }
    }
}

// Quotients built to sit on the edges of the rest: n = q d + r with r 0,
// 1 and d - 1, for divisors of every length, and random pairs of random
// lengths.
TEST(DosRuntime, DivisionSweeps) {
    std::mt19937_64 random(15);
    const auto of_length = [&](int bits) { return bits == 0 ? 0 : (random() >> (64 - bits)) | (uint64_t{1} << (bits - 1)); };
    for (int round = 0; round < 200000; ++round) {
        const int d_bits = 1 + static_cast<int>(random() % 64);
        const uint64_t d = of_length(d_bits);
        const uint64_t q = of_length(static_cast<int>(random() % static_cast<uint64_t>(65 - d_bits)));
        for (const uint64_t r : {uint64_t{0}, uint64_t{1} % d, d - 1}) {
            const uint64_t product = q * d;
            if (q != 0 && product / q != d) continue;  // q d must not wrap
            const uint64_t n = product + r;
            if (n < product) continue;
            expect_unsigned_division(n, d);
            expect_signed_division(static_cast<int64_t>(n), static_cast<int64_t>(d));
            expect_signed_division(-static_cast<int64_t>(n & 0x7fffffffffffffff), static_cast<int64_t>(d));
        }
        const uint64_t n = of_length(static_cast<int>(random() % 65));
        expect_unsigned_division(n, d);
        expect_signed_division(static_cast<int64_t>(n), -static_cast<int64_t>(d & 0x7fffffffffffffff) | 1);
    }
}

// Each comparison helper against the comparison it stands for.
template <typename T>
void expect_comparisons(T a, T b, int (*eq)(T, T), int (*ne)(T, T), int (*lt)(T, T), int (*le)(T, T),
                        int (*gt)(T, T), int (*ge)(T, T), int (*unord)(T, T)) {
    SCOPED_TRACE(testing::Message() << std::hexfloat << a << " against " << b);
    EXPECT_EQ(eq(a, b) == 0, a == b);
    EXPECT_EQ(ne(a, b) != 0, a != b);
    EXPECT_EQ(lt(a, b) < 0, a < b);
    EXPECT_EQ(le(a, b) <= 0, a <= b);
    EXPECT_EQ(gt(a, b) > 0, a > b);
    EXPECT_EQ(ge(a, b) >= 0, a >= b);
    EXPECT_EQ(unord(a, b) != 0, std::isnan(a) || std::isnan(b));
}

template <typename T>
std::vector<T> edge_values() {
    using limits = std::numeric_limits<T>;
    std::vector<T> values = {
        T{0},
        limits::denorm_min(),  // the least subnormal
        limits::denorm_min() * 2,
        std::nextafter(limits::min(), T{0}),  // the top subnormal
        limits::min(),                        // the least normal
        T{1},
        std::nextafter(T{1}, T{2}),
        std::nextafter(T{1}, T{0}),
        limits::max(),
        std::nextafter(limits::max(), T{0}),
        limits::infinity(),
        limits::quiet_NaN(),
        limits::signaling_NaN(),
    };
    const std::size_t positive = values.size();
    for (std::size_t i = 0; i < positive; ++i) values.push_back(-values[i]);
    return values;
}

// Every single bit, every run of ones from each bit up, and random
// values, against the standard library's count.
TEST(DosRuntime, TrailingZeros) {
    std::mt19937_64 random(64);
    std::vector<uint64_t> values;
    for (int bit = 0; bit < 64; ++bit) {
        values.push_back(uint64_t{1} << bit);
        values.push_back(~uint64_t{0} << bit);
    }
    for (int i = 0; i < 100000; ++i) values.push_back(random() | uint64_t{1} << 63);
    for (int i = 0; i < 100000; ++i) values.push_back(random() << (i % 64) | uint64_t{1} << 63);
    for (const uint64_t x : values) ASSERT_EQ(__ctzdi2(x), std::countr_zero(x)) << x;
}

TEST(DosRuntime, FloatComparisonsAtTheEdges) {
    const auto floats = edge_values<float>();
    for (const float a : floats) {
        for (const float b : floats) {
            expect_comparisons<float>(a, b, __eqsf2, __nesf2, __ltsf2, __lesf2, __gtsf2, __gesf2, __unordsf2);
        }
    }
    const auto doubles = edge_values<double>();
    for (const double a : doubles) {
        for (const double b : doubles) {
            expect_comparisons<double>(a, b, __eqdf2, __nedf2, __ltdf2, __ledf2, __gtdf2, __gedf2, __unorddf2);
        }
    }
}

// Random bit patterns, each against itself, its neighbours and its
// negation, and against another random one: every exponent, NaN payloads
// included.
TEST(DosRuntime, FloatComparisonsOnRandomPatterns) {
    std::mt19937_64 random(16);
    for (int round = 0; round < 100000; ++round) {
        const auto f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        const auto g = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        for (const float b : {f, g, -f, std::nextafter(f, 0.0f), std::nextafter(f, INFINITY)}) {
            expect_comparisons<float>(f, b, __eqsf2, __nesf2, __ltsf2, __lesf2, __gtsf2, __gesf2, __unordsf2);
        }
        const auto x = std::bit_cast<double>(random());
        const auto y = std::bit_cast<double>(random());
        for (const double b : {x, y, -x, std::nextafter(x, 0.0), std::nextafter(x, INFINITY)}) {
            expect_comparisons<double>(x, b, __eqdf2, __nedf2, __ltdf2, __ledf2, __gtdf2, __gedf2, __unorddf2);
        }
        if (::testing::Test::HasFailure()) return;
    }
}

// The byte and string functions against the C library's, at every offset
// and length of a small buffer, overlapping both ways.
TEST(DosRuntime, MemoryFunctionsAgreeWithTheCLibrary) {
    constexpr std::size_t size = 40;
    unsigned char pattern[size];
    for (std::size_t i = 0; i < size; ++i) pattern[i] = static_cast<unsigned char>(i * 37 + 0x80);
    for (std::size_t from = 0; from < size; ++from) {
        for (std::size_t to = 0; to < size; ++to) {
            for (std::size_t count = 0; count <= size - std::max(from, to); ++count) {
                SCOPED_TRACE(testing::Message() << "from " << from << " to " << to << ", " << count << " bytes");
                unsigned char ours[size];
                unsigned char theirs[size];
                std::memcpy(ours, pattern, size);
                std::memcpy(theirs, pattern, size);
                ASSERT_EQ(distancia::dos::move_bytes(ours + to, ours + from, count), ours + to);
                std::memmove(theirs + to, theirs + from, count);
                ASSERT_EQ(0, std::memcmp(ours, theirs, size)) << "memmove";

                unsigned char copy[size] = {};
                unsigned char expected_copy[size] = {};
                distancia::dos::copy_bytes(copy + to, pattern + from, count);
                std::memcpy(expected_copy + to, pattern + from, count);
                ASSERT_EQ(0, std::memcmp(copy, expected_copy, size)) << "memcpy";
            }
        }
    }
    for (std::size_t start = 0; start < size; ++start) {
        for (std::size_t count = 0; count <= size - start; ++count) {
            // Values beyond a byte: only (unsigned char)c counts.
            for (const int c : {0x80, 0x80 + 37, 0x180, -0x80, 0, 7}) {
                SCOPED_TRACE(testing::Message() << start << ", " << count << " bytes, c " << c);
                ASSERT_EQ(distancia::dos::find_byte(pattern + start, c, count), std::memchr(pattern + start, c, count));
                unsigned char ours[size] = {};
                unsigned char theirs[size] = {};
                ASSERT_EQ(distancia::dos::fill_bytes(ours + start, c, count), ours + start);
                std::memset(theirs + start, c, count);
                ASSERT_EQ(0, std::memcmp(ours, theirs, size)) << "memset";
            }
        }
    }
    const char* const strings[] = {"", "a", "distancia", "\x80\xff", "stops\0here"};
    for (const char* s : strings) EXPECT_EQ(distancia::dos::string_length(s), std::strlen(s)) << s;
}

}  // namespace
