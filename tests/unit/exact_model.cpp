/*
 * Gives the tests exact answers to compare with, from whole-number arithmetic of unlimited size.
 * Decimal digits are accumulated into a 64-bit mantissa with a binary exponent, rounded after
 * every step; dividing that by a power of ten and rounding to a float is then settled by exact
 * comparisons with the midpoints between floats. On top of this, a digit search builds long
 * decimal texts that lie just below and just above a chosen midpoint, each with its expected
 * float. The big numbers keep 32-bit limbs, the least significant first, with no zero limb at the
 * top, so that zero is the empty list; sizes and comparisons rely on this.
 */
#include "exact_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace distancia::exact_model {

namespace {

// The model's own preconditions, checked in every build: a broken one
// throws, which fails the test that relied on it.
void require(bool condition, const char* what) {
    // The message names what was expected, not what went wrong.
    if (!condition) throw std::logic_error(what);
}

}  // namespace

// Zero pushes nothing and stays the empty list; 2^32 becomes the limbs 0, 1.
natural::natural(std::uint64_t value) {
    for (; value != 0; value >>= 32) limbs_.push_back(static_cast<std::uint32_t>(value));
}

void natural::drop_leading_zeros() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
}

// Squares and multiplies along the bits of the exponent: for 5, binary 101, the result takes
// base^1 and base^4. An exponent of 0 gives 1.
natural natural::power(std::uint32_t base, std::uint64_t exponent) {
    natural result(1), square(base);
    for (; exponent != 0; exponent >>= 1) {
        if ((exponent & 1) != 0) result *= square;
        // The last square would be the largest and is not needed, so it is skipped.
        if (exponent > 1) square *= square;
    }
    return result;
}

// Right only while the top limb is not zero: 2^32, limbs 0 and 1, gives 32 + 1 = 33.
std::uint64_t natural::bit_length() const {
    if (limbs_.empty()) return 0;
    return 32 * (limbs_.size() - 1) + static_cast<std::uint64_t>(std::bit_width(limbs_.back()));
}

bool natural::bit(std::uint64_t index) const {
    const std::uint64_t limb = index / 32;
    return limb < limbs_.size() && ((limbs_[static_cast<std::size_t>(limb)] >> (index % 32)) & 1) != 0;
}

// Throws for a value of 2^64 or more, where low_64_bits drops the upper part instead.
std::uint64_t natural::to_uint64() const {
    require(limbs_.size() <= 2, "a value below 2^64");
    std::uint64_t value = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) value = (value << 32) | limbs_[i];
    return value;
}

std::uint64_t natural::low_64_bits() const {
    const std::uint64_t low = limbs_.empty() ? 0 : limbs_[0];
    return limbs_.size() < 2 ? low : (std::uint64_t{limbs_[1]} << 32) | low;
}

std::string natural::decimal() const {
    natural rest = *this;
    std::string digits;
    // Division yields the lowest digit first, so each goes in front. The body runs before the
    // test, which makes zero come out as "0" and not as an empty string.
    do digits.insert(digits.begin(), static_cast<char>('0' + rest.divide(10)));
    while (!rest.is_zero());
    return digits;
}

natural& natural::operator*=(const natural& factor) {
    // The product grows in a vector of its own, so a number can be multiplied by itself, as power
    // does.
    std::vector<std::uint32_t> product(limbs_.size() + factor.limbs_.size());
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < factor.limbs_.size(); ++j) {
            // Cannot overflow: (2^32 - 1)^2 + 2 * (2^32 - 1) is exactly 2^64 - 1.
            const std::uint64_t t = std::uint64_t{limbs_[i]} * factor.limbs_[j] + product[i + j] + carry;
            product[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        // Earlier rows end one place lower, so this place is still zero and can be assigned.
        product[i + factor.limbs_.size()] = static_cast<std::uint32_t>(carry);
    }
    limbs_ = std::move(product);
    drop_leading_zeros();
    return *this;
}

natural& natural::operator*=(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
        const std::uint64_t t = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    drop_leading_zeros();
    return *this;
}

natural& natural::operator+=(std::uint32_t term) {
    std::uint64_t carry = term;
    for (std::size_t i = 0; carry != 0; ++i) {
        if (i == limbs_.size()) limbs_.push_back(0);
        const std::uint64_t t = std::uint64_t{limbs_[i]} + carry;
        limbs_[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    return *this;
}

natural& natural::operator<<=(std::uint64_t count) {
    // Zero limbs inserted below an empty list would break the rule that the top limb is not zero.
    if (is_zero()) return *this;
    const int bits = static_cast<int>(count % 32);
    // A shift by 0 is left out because the carry would need a shift by 32, which is undefined for
    // a 32-bit limb.
    if (bits != 0) {
        std::uint32_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            const std::uint32_t next = limb >> (32 - bits);
            limb = (limb << bits) | carry;
            carry = next;
        }
        if (carry != 0) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(count / 32), 0);
    return *this;
}

// Returns whether a set bit was shifted out, which callers need for rounding.
bool natural::shift_right(std::uint64_t count) {
    bool lost = false;
    // The lost bits must be read before the limbs are erased. Stopping at the bit length keeps a
    // huge count from looping for long.
    for (std::uint64_t i = 0; i < count && i < bit_length(); ++i) lost = lost || bit(i);
    const auto whole = static_cast<std::size_t>(std::min<std::uint64_t>(count / 32, limbs_.size()));
    limbs_.erase(limbs_.begin(), limbs_.begin() + static_cast<std::ptrdiff_t>(whole));
    const int bits = static_cast<int>(count % 32);
    if (bits != 0) {
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            // Going upwards, the next limb is still unshifted when its low bits are taken.
            const std::uint32_t above = i + 1 < limbs_.size() ? limbs_[i + 1] << (32 - bits) : 0;
            limbs_[i] = (limbs_[i] >> bits) | above;
        }
    }
    drop_leading_zeros();
    return lost;
}

// Long division from the top limb, leaving the quotient in place and returning the remainder. The
// remainder stays below the divisor, so each partial quotient fits 32 bits. The divisor must not
// be zero.
std::uint32_t natural::divide(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
        const std::uint64_t current = (remainder << 32) | limbs_[i];
        limbs_[i] = static_cast<std::uint32_t>(current / divisor);
        remainder = current % divisor;
    }
    drop_leading_zeros();
    return static_cast<std::uint32_t>(remainder);
}

std::strong_ordering operator<=>(const natural& a, const natural& b) {
    // More limbs means a larger number only because no top limb is zero.
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() <=> b.limbs_.size();
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
        if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
    }
    return std::strong_ordering::equal;
}

float_value value_of_pattern(std::uint32_t bits) {
    require(bits <= 0x7f800000, "a float that is not negative, or the infinity");
    // The infinity stands for 2^128, the value that would follow FLT_MAX.
    if (bits == 0x7f800000) return {1, 128};
    const std::uint32_t biased = bits >> 23, fraction = bits & 0x7fffff;
    // Subnormals have no implicit leading bit and share the exponent of the least normal floats, 1
    // - 150 = -149.
    if (biased == 0) return {fraction, -149};
    return {fraction | (std::uint32_t{1} << 23), static_cast<int>(biased) - 150};
}

namespace {

// Sets m to (hi * 2^64 + lo) * 2^m.exp rounded to 64 significant bits, ties
// to even; requires hi < 2^8.
void round_into(mantissa& m, std::uint64_t hi, std::uint64_t lo) {
    if (hi == 0) {
        m.sig = lo;
        return;
    }
    // The shift is 1 to 8 and leaves the top bit of kept set. With hi = 1 and lo = 3, kept is 2^63
    // + 1 and the dropped 1 is exactly half; kept is odd, so it goes up to 2^63 + 2.
    const auto shift = static_cast<int>(std::bit_width(hi));
    std::uint64_t kept = (hi << (64 - shift)) | (lo >> shift);
    const std::uint64_t dropped = lo & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (dropped > half || (dropped == half && (kept & 1) != 0)) ++kept;
    m.exp += shift;
    if (kept == 0) {  // 2^64: carried out of the 64 bits
        kept = std::uint64_t{1} << 63;
        m.exp += 1;
    }
    m.sig = kept;
}

}  // namespace

void times_ten(mantissa& m) {
    // 10 * sig = 8 * sig + 2 * sig, below 2^68.
    const std::uint64_t eight_lo = m.sig << 3, two_lo = m.sig << 1;
    const std::uint64_t lo = eight_lo + two_lo;
    // The bits that the two shifts pushed out, plus the carry of the addition, which shows as a
    // sum smaller than its term.
    const std::uint64_t hi = (m.sig >> 61) + (m.sig >> 63) + (lo < eight_lo ? 1 : 0);
    round_into(m, hi, lo);
}

namespace {

void plus_digit(mantissa& m, unsigned digit) {
    // From 2^5 on an ulp is at least 32, and a digit lies below half of it:
    // the sum rounds back to M.
    if (m.exp >= 5) return;
    const int e = static_cast<int>(m.exp);
    const std::uint64_t shifted = m.sig << e;
    const std::uint64_t lo = shifted + digit;
    // With e = 0 nothing was pushed out, and a shift by 64 would be undefined.
    const std::uint64_t hi = (e == 0 ? 0 : m.sig >> (64 - e)) + (lo < shifted ? 1 : 0);
    // The exponent is now worked into hi and lo, so it restarts at 0 before round_into adds its
    // own shift.
    m.exp = 0;
    round_into(m, hi, lo);
}

// The order of m / 10^n against the midpoint above the float `bits`:
// m.sig * 2^(m.exp + 1 - exp) against (2 sig + 1) * 10^n.
std::strong_ordering compare_with_midpoint(const mantissa& m, const natural& power, std::uint32_t bits) {
    require(bits < 0x7f800000, "a finite float");
    const float_value f = value_of_pattern(bits);
    natural quotient_side(m.sig);
    natural midpoint_side = power;
    midpoint_side *= natural(2 * f.sig + 1);
    // A negative power of two moves to the other side, so both stay whole numbers and nothing is
    // rounded.
    const std::int64_t shift = m.exp + 1 - f.exp;
    if (shift >= 0) {
        quotient_side <<= static_cast<std::uint64_t>(shift);
    } else {
        midpoint_side <<= static_cast<std::uint64_t>(-shift);
    }
    return quotient_side <=> midpoint_side;
}

}  // namespace

// Rounds after each multiplication and again after each digit, so the result can differ from the
// whole number rounded once. The characters must be decimal digits; nothing checks them here.
mantissa accumulate(std::string_view digits) {
    mantissa m;
    for (char c : digits) {
        times_ten(m);
        plus_digit(m, static_cast<unsigned>(c - '0'));
    }
    return m;
}

std::uint32_t rounded_quotient(const mantissa& m, const natural& power) {
    // The first pattern that the quotient rounds to or below: below the
    // midpoint above it, or on it when it is even (ties to even).
    std::uint32_t low = 0, high = 0x7f800000;
    // Works because the patterns of non-negative floats rise with their values. The infinity is
    // never compared: it is what remains when the quotient passes every midpoint.
    while (low < high) {
        const std::uint32_t bits = low + (high - low) / 2;
        const std::strong_ordering order = compare_with_midpoint(m, power, bits);
        // On the midpoint between 0x3f800000 and 0x3f800001 the even lower pattern is accepted;
        // between 0x3f800001 and 0x3f800002 the odd one is refused and the search moves up.
        if (order < 0 || (order == 0 && (bits & 1) == 0)) {
            high = bits;
        } else {
            low = bits + 1;
        }
    }
    return low;
}

bool below_midpoint_above(const mantissa& m, const natural& power, std::uint32_t bits) {
    const std::strong_ordering order = compare_with_midpoint(m, power, bits);
    require(order != 0, "no tie");
    return order < 0;
}

namespace {

// Adds one to the number that the first `count` digits of `digits` form.
void increment_prefix(std::string& digits, std::size_t count) {
    // The carry runs leftwards through the nines: 1299 becomes 1300.
    for (std::size_t i = count; i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    require(false, "a prefix that is not all nines");
}

}  // namespace

std::vector<near_midpoint_answer> near_midpoint_answers(std::uint32_t bits, int length,
                                                        std::mt19937_64& random) {
    constexpr std::size_t searched = 22;
    require(length >= 400, "at least 400 digits");
    // The decimal exponent j of the midpoint, 10^j <= midpoint < 10^(j+1):
    // digits d1 d2 ... e-n have the value d1.d2... * 10^(length - 1 - n).
    const float_value f = value_of_pattern(bits);
    // 2 * sig + 1 has at most 25 bits, so the double holds the midpoint exactly. Above 1 with 400
    // digits, j is 0 and n is 399; above zero the midpoint is about 7e-46, j is -46 and n is 445.
    const double midpoint = std::ldexp(static_cast<double>(2 * f.sig + 1), f.exp - 1);
    const auto j = static_cast<std::int64_t>(std::floor(std::log10(midpoint)));
    const auto n = static_cast<std::uint64_t>(length - 1 - j);
    require(n > 308, "an exponent below -308");
    const natural power = natural::power(10, n);

    std::string digits(static_cast<std::size_t>(length), '0');
    // The random tail is fixed before the search, because it takes part in every trial's rounding.
    for (std::size_t i = searched; i < digits.size(); ++i) digits[i] = static_cast<char>('0' + random() % 10);
    const auto below = [&](const std::string& d) { return below_midpoint_above(accumulate(d), power, bits); };
    // Digit by digit from the left, the largest that keeps the value below
    // the midpoint with zeros in the searched places after it.
    for (std::size_t position = 0; position < searched; ++position) {
        // The first digit starts at 1, so the text has no leading zero.
        int low = position == 0 ? 1 : 0, high = 9;
        digits[position] = static_cast<char>('0' + low);
        require(below(digits), "the midpoint within reach of the searched digits");
        while (low < high) {
            // Rounding up makes the trial larger than low: with 3 and 4 left it tries 4, where
            // rounding down would try 3 forever.
            const int trial = (low + high + 1) / 2;
            digits[position] = static_cast<char>('0' + trial);
            if (below(digits)) {
                low = trial;
            } else {
                high = trial - 1;
            }
        }
        // The last trial may have been refused, so the accepted digit is written back.
        digits[position] = static_cast<char>('0' + low);
    }
    std::string above = digits;
    // The search has already refused the next larger prefix with this same tail, so this text is
    // no longer below the midpoint.
    increment_prefix(above, searched);

    std::vector<near_midpoint_answer> answers;
    for (const std::string& d : {digits, above}) {
        const mantissa m = accumulate(d);
        answers.push_back({d + "e-" + std::to_string(n), m, n, rounded_quotient(m, power)});
    }
    return answers;
}

std::vector<std::uint32_t> midpoint_targets(int random_count, std::mt19937_64& random) {
    // The order matters to callers: the division test picks 1 and FLT_MAX by their indices, 4 and
    // 5.
    std::vector<std::uint32_t> targets = {
        0x00000000,  // zero: the midpoint 2^-150 below the least subnormal
        0x00000001,  // the least subnormal
        0x007fffff,  // the top subnormal, below the least normal float
        0x3f7fffff,  // just below 1, where the spacing doubles
        0x3f800000,  // 1
        0x7f7fffff,  // FLT_MAX, below the midpoint to 2^128
    };
    // The remainder leaves out the infinity, which has no midpoint above it.
    for (int i = 0; i < random_count; ++i) targets.push_back(static_cast<std::uint32_t>(random() % 0x7f800000));
    return targets;
}

}  // namespace distancia::exact_model
