#include "coordinate_reader.h"

#include <algorithm>
#include <cstring>

#include "character_runs.h"
#include "decimal_value.h"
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
    const float magnitude = decimal_to_float(mantissa.value(), exponent - fraction_digits);
    coordinate = negative ? -magnitude : magnitude;
}

}  // namespace distancia
