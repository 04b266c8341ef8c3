#include "mantissa_accumulator.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "exact_model.h"

namespace distancia {
namespace {

// M as the model keeps it, normalised as extended keeps it: the exponent
// of the leading bit, and the significand with its top bit set.
struct normalised {
    std::uint64_t sig;
    std::int64_t exp;
};

normalised normalise(const exact_model::mantissa& m) {
    if (m.sig == 0) return {0, 0};
    const int zeros = std::countl_zero(m.sig);
    return {m.sig << zeros, m.exp + 63 - zeros};
}

// Long mantissas pushed in the pieces that the reader's buffer hands over:
// a first piece of what was left of a 512-character refill, then whole
// refills, the integer part and the fraction part apart.  Every bit of M,
// the extended value and not only its float, is the exact model's
// accumulation, wherever the pieces break the run: at every offset near
// the start, where M leaves the exact integers and the chain of products
// begins, and near the end of the first refill.
TEST(MantissaAccumulator, LongMantissasInRefillsAreTheModelsAccumulation) {
    std::mt19937_64 random(20);
    const auto random_digits = [&](std::size_t n) {
        std::string digits;
        for (std::size_t i = 0; i < n; ++i) digits += static_cast<char>('0' + random() % 10);
        digits[0] = static_cast<char>('1' + random() % 9);
        return digits;
    };
    struct Case {
        std::string integer_digits;
        std::string fraction_digits;
        bool every_offset;
        const char* why;
    };
    const Case cases[] = {
        {random_digits(1000), "", true, "10^3 random digits"},
        {"1" + std::string(9999, '0'), "", true, "10^4 digits: a 1 and zeros, as a long answer writes 1"},
        {std::string(10000, '9'), "", false, "10^4 nines: every product rounds up"},
        {random_digits(50000), random_digits(50000), false, "10^5 digits, half of them after the point"},
        {"0000" + random_digits(100000), "", false, "leading zeros, then 10^5 digits"},
        {random_digits(1000000), "", false, "10^6 digits"},
        // Short ones, where an error in the hand-over from the exact
        // integers to the products would not heal over later digits.
        {"18446744073709551616"
         "9",
         "", true, "2^64, then a digit that the sum must still round in"},
        {"36893488147419103232"
         "98",
         "", true, "2^65, then two"},
        {"295147905179352825856"
         "9",
         "", true, "2^68, where only the products are left"},
        {"18446744073709551615"
         "9"
         "9",
         "", true, "2^64 - 1, then digits past it"},
    };
    constexpr std::size_t refill = 512;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const normalised expected = normalise(exact_model::accumulate(c.integer_digits + c.fraction_digits));
        std::vector<std::size_t> first_pieces;
        for (std::size_t n = 1; n <= refill; ++n) {
            if (c.every_offset || n <= 64 || n >= refill - 8) first_pieces.push_back(n);
        }
        for (const std::size_t first : first_pieces) {
            mantissa_accumulator m;
            // The refills run on through the point: the fraction's first
            // piece is what is left of the refill that the point lies in.
            std::size_t room = first;
            for (const std::string* part : {&c.integer_digits, &c.fraction_digits}) {
                const char* p = part->data();
                const char* const end = p + part->size();
                while (p != end) {
                    const std::size_t n = std::min<std::size_t>(room, static_cast<std::size_t>(end - p));
                    ASSERT_EQ(m.push_digits(p, p + n), p + n) << "a piece of digits is taken whole";
                    p += n;
                    room -= n;
                    if (room == 0) room = refill;
                }
                if (--room == 0) room = refill;  // the point, or what ends the number
            }
            const extended got = m.value();
            ASSERT_TRUE(got.sig() == expected.sig && got.exp() == expected.exp)
                << "first piece " << first << ": 0x" << std::hex << got.sig() << " * 2^" << std::dec << got.exp()
                << " instead of 0x" << std::hex << expected.sig << " * 2^" << std::dec << expected.exp;
        }
    }
}

TEST(MantissaAccumulator, StopsAtTheFirstCharacterThatIsNoDigit) {
    struct Case {
        std::string text;
        std::size_t taken;
        const char* why;
    };
    const Case cases[] = {
        {"123.4", 3, "a point"},
        {"12345678901234567890123e5", 23, "an e after the exact integers"},
        {std::string(100, '7') + "/", 100, "a slash, in the chain of products, just below the digits"},
        {std::string(100, '7') + ":", 100, "a colon, just above them"},
        {"x1", 0, "nothing to take"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        mantissa_accumulator m;
        EXPECT_EQ(m.push_digits(c.text.data(), c.text.data() + c.text.size()) - c.text.data(),
                  static_cast<std::ptrdiff_t>(c.taken));
    }
}

}  // namespace
}  // namespace distancia
