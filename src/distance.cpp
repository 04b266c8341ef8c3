#include "distance.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "extended.h"
#include "uint128.h"

namespace distancia {

namespace {

// Returns to - from, formed in extended and rounded to double.
double difference(float from, float to) {
    return (extended::from_float(to) - extended::from_float(from)).to_double();
}

// Returns d squared as the power function gives it for the exponent 2.0:
// +0 for a zero d, otherwise d * d rounded once to extended.
extended square(double d) {
    if (d == 0) return {};
    const extended x = extended::from_double(d);
    return x * x;
}

}  // namespace

double distance(float px, float py, float qx, float qy) {
    const extended sum = square(difference(px, qx)) + square(difference(py, qy));
    const double rounded_sum = sum.to_double();
    if (rounded_sum == 0) return 0.0;
    return sqrt(extended::from_double(rounded_sum)).to_double();
}

namespace {

// Returns 10 * a; requires a < 2^128 / 10.
uint128 times_ten(uint128 a) {
    uint128 product = multiply_64x64(a.lo, 10);
    product.hi += a.hi * 10;
    return product;
}

// Returns the number of digits of the integer part of d; requires
// 10^16 <= d < 10^39, where d is always an integer.
int integer_digits(double d) {
    assert(d >= 1e16 && d < 1e39);
    const extended x = extended::from_double(d);
    if (x.exp() >= 128) return 39;  // 2^128 > 10^38
    const uint128 value = x.exp() <= 63
                              ? uint128{0, x.sig() >> (63 - x.exp())}
                              : shift_left({0, x.sig()}, static_cast<int>(x.exp() - 63));
    int digits = 17;
    uint128 bound{0, 100'000'000'000'000'000};  // 10^digits
    while (digits < 39 && value >= bound) {
        ++digits;
        if (digits < 39) bound = times_ten(bound);
    }
    return digits;
}

constexpr int max_digits = 40;
constexpr int decimals = 2;

}  // namespace

distance_text format_distance(double d) {
    assert(d >= 0 && d < 1e39);
    // The value in hundredths: `lead` followed by `zeros` zero digits.
    std::uint64_t lead;
    int zeros;
    if (d < 1e16) {
        // d has 53 significant bits and 100 seven, so the product is exact.
        lead = (extended::from_double(d) * extended::from_integer(100)).to_uint64();
        zeros = 0;
    } else {
        // Scale to 18 integer digits: by 10 for 17 digits, down by at most
        // 10^21 for more.
        const int scale = integer_digits(d) - 18;
        extended x = extended::from_double(d);
        x = scale < 0 ? x.times_ten() : x / exact_power_of_ten(scale);
        lead = x.to_uint64();
        zeros = scale + decimals;
    }

    std::array<char, 20> lead_chars{};  // 2^64 has 20 digits
    int lead_size = 0;
    do {
        lead_chars[static_cast<std::size_t>(lead_size++)] = static_cast<char>('0' + lead % 10);
        lead /= 10;
    } while (lead != 0);
    // At least one integer digit: "0.05", not ".05".
    const int total = std::max(lead_size + zeros, decimals + 1);
    const int integer_size = total - decimals;
    const int shown = std::min(total, max_digits);
    assert(integer_size < max_digits);

    distance_text text;
    std::size_t out = 0;
    for (int position = 0; position < shown; ++position) {
        if (position == integer_size) text.chars_[out++] = '.';
        // Digit `position` from the left is digit total-1-position from the right.
        const int from_right = total - 1 - position;
        const int in_lead = from_right - zeros;
        text.chars_[out++] = in_lead >= 0 && in_lead < lead_size
                                 ? lead_chars[static_cast<std::size_t>(in_lead)]
                                 : '0';
    }
    text.size_ = out;
    return text;
}

}  // namespace distancia
