// The chain of products by ten that the digits of a long mantissa form:
// once M is past 2^68, a digit added to it rounds away, and each digit
// only multiplies M by ten, rounded.
#pragma once

#include <cstdint>

#include "extended.h"

namespace distancia {

// Returns x.times_ten() taken `steps` times, each product rounded: bit for
// bit that chain of single steps, formed three steps at a time by one
// product by 1000 and a correction from a table.
extended repeated_times_ten(extended x, std::uint64_t steps);

}  // namespace distancia
