#include "distance.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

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

constexpr int significant_digits = 18;
constexpr int max_digits = 40;
constexpr int decimals = 2;

// Returns 10 * a exactly; requires a < 2^128 / 10.
uint128 times_ten_exactly(uint128 a) {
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
        if (digits < 39) bound = times_ten_exactly(bound);
    }
    return digits;
}

// The value of d in hundredths as its text shows it: `lead` followed by
// `zeros` zero digits.
struct hundredths {
    std::uint64_t lead;
    int zeros;
};

// Below 10^16, d * 100 rounded to an integer, ties to even; from 10^16 on,
// the first 18 significant digits of d, rounded, and the zeros of the
// places after them.
hundredths to_hundredths(double d) {
    if (d < 1e16) {
        // d has 53 significant bits and 100 seven, so the product is exact.
        return {(extended::from_double(d) * extended::from_integer(100)).to_uint64(), 0};
    }
    // Scale to 18 integer digits: by 10 for 17 digits, down by at most
    // 10^21 for more.
    const int scale = integer_digits(d) - significant_digits;
    const extended x = extended::from_double(d);
    const extended scaled = scale < 0 ? x.times_ten() : x / exact_power_of_ten(scale);
    return {scaled.to_uint64(), scale + decimals};
}

// The digits of the text, from the left, before the point goes in: at
// most 39 integer digits and two decimals.
class digit_string {
public:
    // The decimal digits of n, without leading zeros: "0" for 0.
    void append_digits_of(std::uint64_t n) {
        std::array<char, 20> reversed{};  // 2^64 has 20 digits
        std::size_t count = 0;
        do {
            reversed[count++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
        while (count != 0) push(reversed[--count]);
    }

    void append_zeros(int count) {
        for (; count > 0; --count) push('0');
    }

    // Puts zeros in front until there are at least `count` digits.
    void pad_to(int count) {
        const auto wanted = static_cast<std::size_t>(count);
        if (size_ >= wanted) return;
        std::copy_backward(digits_.begin(), digits_.begin() + static_cast<std::ptrdiff_t>(size_),
                           digits_.begin() + static_cast<std::ptrdiff_t>(wanted));
        std::fill_n(digits_.begin(), wanted - size_, '0');
        size_ = wanted;
    }

    std::string_view view() const { return {digits_.data(), size_}; }

private:
    void push(char digit) {
        assert(size_ < digits_.size());
        digits_[size_++] = digit;
    }

    std::array<char, 41> digits_{};
    std::size_t size_ = 0;
};

}  // namespace

void distance_text::append(std::string_view part) {
    assert(part.size() <= chars_.size() - size_);
    std::copy(part.begin(), part.end(), chars_.begin() + static_cast<std::ptrdiff_t>(size_));
    size_ += part.size();
}

distance_text format_distance(double d) {
    assert(d >= 0 && d < 1e39);
    const hundredths value = to_hundredths(d);
    digit_string digits;
    digits.append_digits_of(value.lead);
    digits.append_zeros(value.zeros);  // the places after the 18th significant digit
    digits.pad_to(decimals + 1);       // at least one integer digit: "0.05", not ".05"
    const std::string_view all = digits.view();
    // The cut at 40 digits, which from 10^38 on leaves one decimal; the
    // point before the last two digits of them all.
    const std::size_t shown = std::min(all.size(), std::size_t{max_digits});
    const std::size_t point = all.size() - std::size_t{decimals};
    assert(point < shown);
    distance_text text;
    text.append({all.data(), point});
    text.append(".");
    text.append({all.data() + point, shown - point});
    return text;
}

}  // namespace distancia
