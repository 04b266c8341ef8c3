#include "decimal_value.h"

#include <cassert>
#include <cfloat>

#include "division_by_power_of_ten.h"

namespace distancia {

namespace {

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

}  // namespace

float decimal_to_float(extended m, std::int64_t k) {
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
        magnitude = divide_by_power_of_ten(m, static_cast<std::uint64_t>(-k));
    }
    return magnitude > FLT_MAX ? FLT_MAX : magnitude;
}

}  // namespace distancia
