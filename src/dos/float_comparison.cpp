// The float and double comparisons that GCC calls under -msoft-float, with
// libgcc's contracts, from the bits alone: no x87 instruction, so the
// program needs no coprocessor.  For a and b, none of them a NaN:
//   __eq, __ne    0 when a == b (+0 equals -0), otherwise not 0
//   __lt          below 0 when a < b, otherwise 0 or above
//   __le          0 or below when a <= b, otherwise above 0
//   __gt          above 0 when a > b, otherwise 0 or below
//   __ge          0 or above when a >= b, otherwise below 0
//   __unord       not 0 when a or b is a NaN, otherwise 0
// With a NaN every ordered comparison is false: __eq and __ne give 1,
// __lt and __le 1, __gt and __ge -1.
#include <bit>
#include <cstdint>

namespace {

// -1, 0 or 1 as a is below, equal to or above b, or 2 when either is a
// NaN, for IEEE values in their bit patterns with the given sign bit and
// infinity's pattern.  Sign and magnitude: the magnitudes order as integers.
int order(std::uint64_t a, std::uint64_t b, std::uint64_t sign, std::uint64_t infinity) {
    const std::uint64_t a_magnitude = a & ~sign;
    const std::uint64_t b_magnitude = b & ~sign;
    if (a_magnitude > infinity || b_magnitude > infinity) return 2;
    if (a_magnitude == 0 && b_magnitude == 0) return 0;
    const bool a_negative = (a & sign) != 0;
    const bool b_negative = (b & sign) != 0;
    if (a_negative != b_negative) return a_negative ? -1 : 1;
    if (a_magnitude == b_magnitude) return 0;
    const bool below = (a_magnitude < b_magnitude) != a_negative;
    return below ? -1 : 1;
}

int order(float a, float b) {
    return order(std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(b), 0x80000000u, 0x7f800000u);
}
int order(double a, double b) {
    return order(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b), 0x8000000000000000u,
                 0x7ff0000000000000u);
}

// What a NaN makes of each comparison: the value that says "false".
int unordered_as(int nan_result, int o) { return o == 2 ? nan_result : o; }

}  // namespace

extern "C" {

int __eqsf2(float a, float b) { return unordered_as(1, order(a, b)); }
int __nesf2(float a, float b) { return unordered_as(1, order(a, b)); }
int __ltsf2(float a, float b) { return unordered_as(1, order(a, b)); }
int __lesf2(float a, float b) { return unordered_as(1, order(a, b)); }
int __gtsf2(float a, float b) { return unordered_as(-1, order(a, b)); }
int __gesf2(float a, float b) { return unordered_as(-1, order(a, b)); }
int __unordsf2(float a, float b) { return order(a, b) == 2 ? 1 : 0; }

int __eqdf2(double a, double b) { return unordered_as(1, order(a, b)); }
int __nedf2(double a, double b) { return unordered_as(1, order(a, b)); }
int __ltdf2(double a, double b) { return unordered_as(1, order(a, b)); }
int __ledf2(double a, double b) { return unordered_as(1, order(a, b)); }
int __gtdf2(double a, double b) { return unordered_as(-1, order(a, b)); }
int __gedf2(double a, double b) { return unordered_as(-1, order(a, b)); }
int __unorddf2(double a, double b) { return order(a, b) == 2 ? 1 : 0; }

}  // extern "C"
