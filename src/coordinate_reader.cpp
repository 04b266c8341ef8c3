#include "coordinate_reader.h"

#include <cstdint>

#include "character_runs.h"
#include "decimal_value.h"
#include "mantissa_accumulator.h"

namespace distancia {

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

// Takes a + or - if one comes; returns true for a -.
bool scan_sign(input_stream& in) {
    const int c = in.peek();
    if (c != '+' && c != '-') return false;
    in.consume(1);
    return c == '-';
}

// Takes the exponent part, e or E, a sign and digits, if an e comes, and
// stores its value in `exponent`, which stays as it was without an e;
// returns false when the e has no digits.
bool scan_exponent(input_stream& in, std::int64_t& exponent) {
    if (const int c = in.peek(); c != 'e' && c != 'E') return true;
    in.consume(1);
    const bool negative = scan_sign(in);
    exponent_accumulator written;
    if (scan_digits(in, written) == 0) return false;
    exponent = negative ? -written.value() : written.value();
    return true;
}

// Fails the stream where the scan of a malformed number stopped: at the
// end of input, or at the first character that does not fit.
void fail_where_the_scan_stopped(input_stream& in) {
    if (in.peek() == input_stream::end_of_input) {
        in.fail_at_end();
    } else {
        in.fail_at_character();
    }
}

}  // namespace

void read_coordinate(input_stream& in, float& coordinate) {
    if (!in.good()) return;
    in.flush_tie();
    if (!skip_whitespace(in)) {
        in.fail_at_end();
        return;
    }

    const bool negative = scan_sign(in);
    mantissa_accumulator mantissa;
    const std::int64_t integer_digits = scan_digits(in, mantissa);
    std::int64_t fraction_digits = 0;
    if (in.peek() == '.') {
        in.consume(1);
        fraction_digits = scan_digits(in, mantissa);
    }
    std::int64_t exponent = 0;
    if (integer_digits + fraction_digits == 0 || !scan_exponent(in, exponent)) {
        fail_where_the_scan_stopped(in);
        return;
    }
    const float magnitude = decimal_to_float(mantissa.value(), exponent - fraction_digits);
    coordinate = negative ? -magnitude : magnitude;
}

}  // namespace distancia
