// The value of a decimal number: its digits as one integer M and its
// decimal exponent k, rounded to float.
#pragma once

#include <cstdint>

#include "extended.h"

namespace distancia {

// Returns M * 10^k rounded to float, with magnitudes above the float range
// clamped to FLT_MAX.  Requires M >= 0, an integer (a nonzero M is at least
// 1).
//   1. For |k| <= 308, 10^|k| is formed in double by binary powering, each
//      product rounded to double, and M is multiplied or divided by it in
//      extended; the result is rounded to float.
//   2. For k > 308 the value is at least 10^309: FLT_MAX.
//   3. For k < -308 the value is M / 10^-k rounded once, exactly as the
//      true value rounds (divide_by_power_of_ten), or 0 where M is too
//      small for it to reach half the least subnormal.
float decimal_to_float(extended m, std::int64_t k);

}  // namespace distancia
