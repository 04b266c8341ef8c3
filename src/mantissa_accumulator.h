// The mantissa's digits as one integer M, accumulated as M <- M * 10 +
// digit with the product and the sum each rounded to extended: exact while
// M stays below 2^64, where a plain integer does the work.
#pragma once

#include <cstdint>

#include "extended.h"

namespace distancia {

class mantissa_accumulator {
public:
    // Takes the digits at the start of [p, end); returns where they stop.
    // The digits of one mantissa may come in any number of pieces, the
    // integer part and the fraction part among them.
    const char* push_digits(const char* p, const char* end);

    // M of every digit pushed so far; 0 before the first.
    extended value() const { return wide_ ? wide_value_ : extended::from_integer(small_); }

private:
    std::uint64_t small_ = 0;
    bool wide_ = false;
    extended wide_value_;
};

}  // namespace distancia
