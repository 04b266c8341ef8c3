#include "mantissa_accumulator.h"

#include <limits>

#include "character_runs.h"
#include "repeated_times_ten.h"

namespace distancia {

const char* mantissa_accumulator::push_digits(const char* p, const char* end) {
    for (; !wide_ && p != end && is_digit(*p); ++p) {
        const auto digit = static_cast<unsigned>(*p - '0');
        // small_ * 10 + digit stays below 2^64 up to this limit.
        constexpr std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() / 10;
        if (small_ < limit || (small_ == limit && digit <= 5)) {
            small_ = small_ * 10 + digit;
        } else {
            wide_ = true;
            wide_value_ = extended::from_integer(small_);
            break;
        }
    }
    if (!wide_) return p;
    extended m = wide_value_;
    const extended ten = extended::from_integer(10);
    for (; m.exp() < 68 && p != end && is_digit(*p); ++p) {
        m = m * ten + extended::from_integer(static_cast<unsigned>(*p - '0'));
    }
    // From 2^68 on, half an ulp of M is at least 16: a digit added to M
    // rounds back to M, so only the products are left to form, one per
    // digit of the run, whatever the digits.  This is where a long
    // mantissa spends its time.
    const char* const stop = end_of_digits(p, end);
    wide_value_ = repeated_times_ten(m, static_cast<std::uint64_t>(stop - p));
    return stop;
}

}  // namespace distancia
