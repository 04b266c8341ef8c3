#include "coordinate_reader.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cstring>

#include "character_runs.h"
#include "division_by_power_of_ten.h"
#include "extended.h"
#include "mantissa_accumulator.h"

namespace distancia {

bool input_stream::refill() {
    while (!ended_) {
        char* const begin = buffer_.data();
        const std::size_t n = source_.read(begin, buffer_size);
        ended_inside_line_ = n == buffer_size && begin[n - 1] != '\n';
        if (n == 0) {
            ended_ = true;
            break;
        }
        char* end = begin + n;
        if (void* stop = std::memchr(begin, 26, n)) {
            end = static_cast<char*>(stop);
            ended_ = true;
        }
        if (std::memchr(begin, '\r', static_cast<std::size_t>(end - begin)) != nullptr) {
            end = std::remove(begin, end, '\r');
        }
        next_ = begin;
        end_ = end;
        // A chunk of nothing but carriage returns delivers nothing: read on.
        if (next_ != end_) return true;
    }
    next_ = end_ = buffer_.data();
    return false;
}

namespace {

// The written exponent, saturated at 10^18: far beyond any count of
// fraction digits that fits on a disk, so the value stays right.
class exponent_accumulator {
public:
    static constexpr std::int64_t saturation = 1'000'000'000'000'000'000;

    const char* push_digits(const char* p, const char* end) {
        for (; p != end && is_digit(*p); ++p) {
            value_ = value_ >= saturation / 10 ? saturation : value_ * 10 + (*p - '0');
        }
        return p;
    }

    std::int64_t value() const { return value_; }

private:
    std::int64_t value_ = 0;
};

// Consumes the digits at the head of the stream, handing each run that
// the buffer holds to `digits`; returns how many there were.
template <class accumulator>
std::int64_t scan_digits(input_stream& in, accumulator& digits) {
    std::int64_t count = 0;
    while (is_digit(in.peek())) {
        const char* const begin = in.buffered_begin();
        const char* const stop = digits.push_digits(begin, in.buffered_end());
        in.consume(static_cast<std::size_t>(stop - begin));
        count += stop - begin;
    }
    return count;
}

// Skips whitespace; returns false at the end of input.
bool skip_whitespace(input_stream& in) {
    for (int c = in.peek(); c != input_stream::end_of_input; c = in.peek()) {
        if (!is_space(c)) return true;
        const char* const begin = in.buffered_begin();
        in.consume(static_cast<std::size_t>(end_of_spaces(begin, in.buffered_end()) - begin));
    }
    return false;
}

// Returns 10^n as binary powering in double forms it: the running square
// 10, 10^2, 10^4, ... multiplied into the result for each set bit of n,
// every product rounded to double as IEEE 754 says, whatever the compiler
// makes of double expressions.  Requires n <= 308, where every factor
// stays finite.
double power_of_ten_in_double(std::int64_t n) {
    assert(n >= 0 && n <= 308);
    double result = 1.0;
    double square = 10.0;
    for (; n != 0; n >>= 1) {
        if ((n & 1) != 0) result = extended::multiply_to_double(result, square);
        if (n > 1) square = extended::multiply_to_double(square, square);
    }
    return result;
}

constexpr std::int64_t max_double_power = 308;

// Returns m * 10^k rounded to float, with magnitudes above the float range
// clamped to FLT_MAX; requires m >= 0.  A nonzero m is an integer, so at
// least 1.
float magnitude_value(extended m, std::int64_t k) {
    float magnitude;
    if (m.is_zero()) {  // NOLINT(bugprone-branch-clone): the flush below gives 0 for another reason
        magnitude = 0;  // whatever k is
    } else if (k >= -max_double_power && k <= max_double_power) {
        const extended power = extended::from_double(power_of_ten_in_double(k < 0 ? -k : k));
        magnitude = (k < 0 ? m / power : m * power).to_float();
    } else if (k > 0) {
        // m >= 1, so the value is at least 10^309.
        magnitude = FLT_MAX;
    } else if ((m.exp() + 1) / 3 + 1 + k < -46) {
        // With exp + 1 = 3q + r, r < 3: m < 2^(exp+1) = 8^q * 2^r <
        // 10^(q+1).  So the value lies below 10^-47, under half the least
        // subnormal float (2^-150, about 7e-46), and rounds to zero.
        magnitude = 0;
    } else {
        magnitude = divide_by_power_of_ten(m, static_cast<std::uint64_t>(-k)).value;
    }
    return magnitude > FLT_MAX ? FLT_MAX : magnitude;
}

}  // namespace

void read_coordinate(input_stream& in, float& coordinate) {
    if (!in.good()) return;
    in.flush_tie();
    if (!skip_whitespace(in)) {
        in.fail(true);
        return;
    }

    bool negative = false;
    if (const int c = in.peek(); c == '+' || c == '-') {
        negative = c == '-';
        in.consume(1);
    }
    mantissa_accumulator mantissa;
    const std::int64_t integer_digits = scan_digits(in, mantissa);
    std::int64_t fraction_digits = 0;
    if (in.peek() == '.') {
        in.consume(1);
        fraction_digits = scan_digits(in, mantissa);
    }
    if (integer_digits + fraction_digits == 0) {
        in.fail(in.peek() == input_stream::end_of_input);
        return;
    }

    std::int64_t exponent = 0;
    if (const int c = in.peek(); c == 'e' || c == 'E') {
        in.consume(1);
        bool exponent_negative = false;
        if (const int sign = in.peek(); sign == '+' || sign == '-') {
            exponent_negative = sign == '-';
            in.consume(1);
        }
        exponent_accumulator written;
        if (scan_digits(in, written) == 0) {
            in.fail(in.peek() == input_stream::end_of_input);
            return;
        }
        exponent = exponent_negative ? -written.value() : written.value();
    }
    const float magnitude = magnitude_value(mantissa.value(), exponent - fraction_digits);
    coordinate = negative ? -magnitude : magnitude;
}

}  // namespace distancia
