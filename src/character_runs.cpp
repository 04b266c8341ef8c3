#include "character_runs.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace distancia {

namespace {

// Eight characters are classified at once, one per byte of a word, by
// arithmetic in which no byte carries into another: so the flags of each
// byte are right whatever the others hold, and whatever the byte order.
constexpr std::uint64_t ones = 0x0101010101010101;
constexpr std::uint64_t top_bits = 0x80 * ones;

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "the first character of a word is its lowest or its highest byte");

// The top bit of each byte whose low seven bits are at least k, given
// those bits alone (`low7`, top bits clear); requires 1 <= k <= 0x80.  The
// sum per byte is at most 0x7f + 0x7f.
constexpr std::uint64_t at_least(std::uint64_t low7, unsigned k) { return (low7 + (0x80 - k) * ones) & top_bits; }

// The top bit of each byte of `word` that is a space character.
constexpr std::uint64_t space_flags(std::uint64_t word) {
    const std::uint64_t low7 = word & ~top_bits;
    const std::uint64_t controls = at_least(low7, '\t') & ~at_least(low7, '\r' + 1);
    const std::uint64_t blanks = ~at_least(low7 ^ (' ' * ones), 1) & top_bits;
    return (controls | blanks) & ~word;
}

// The top bit of each byte of `word` that is a digit.
constexpr std::uint64_t digit_flags(std::uint64_t word) {
    const std::uint64_t low7 = word & ~top_bits;
    return at_least(low7, '0') & ~at_least(low7, '9' + 1) & ~word;
}

// The end of the run of characters that `flags` marks in each word,
// eight at a time while eight remain, then one by one.
template <std::uint64_t flags(std::uint64_t), bool in_class(int)>
const char* end_of_run(const char* p, const char* end) {
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const std::uint64_t outside = ~flags(word) & top_bits;
        if (outside != 0) {
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(outside)
                                                                       : std::countl_zero(outside);
            return p + bit / 8;
        }
    }
    while (p != end && in_class(static_cast<unsigned char>(*p))) ++p;
    return p;
}

}  // namespace

const char* end_of_spaces(const char* begin, const char* end) { return end_of_run<space_flags, is_space>(begin, end); }

const char* end_of_digits(const char* begin, const char* end) { return end_of_run<digit_flags, is_digit>(begin, end); }

}  // namespace distancia
