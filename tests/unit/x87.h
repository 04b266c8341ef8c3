// What the tests that take the x87 as their reference need, where long
// double is its 80-bit format.  On 32-bit x86 the compiler does double and
// float arithmetic on the x87 as well and may keep the results in its
// registers at 64 bits of precision, even across a cast: these helpers make
// the hardware round where the reference says it rounds.
#pragma once

#if defined(__i386__)
#include <fpu_control.h>
#endif

namespace distancia::x87 {

// x rounded once to double or float, by a store that cannot be skipped.
inline double stored_as_double(long double x) {
    volatile double rounded = static_cast<double>(x);
    return rounded;
}

inline float stored_as_float(long double x) {
    volatile float rounded = static_cast<float>(x);
    return rounded;
}

// While it lives, the x87 rounds every result to double's 53 bits, so that
// double arithmetic inside a function called then is IEEE 754 binary64 as
// long as no result leaves double's exponent range.  Nothing to do where
// the compiler does double arithmetic in double (SSE2 on x86-64).
class double_precision {
public:
#if defined(__i386__)
    double_precision() {
        _FPU_GETCW(saved_);
        const auto wanted = static_cast<fpu_control_t>((saved_ & ~_FPU_EXTENDED) | _FPU_DOUBLE);
        _FPU_SETCW(wanted);
    }
    ~double_precision() { _FPU_SETCW(saved_); }

private:
    fpu_control_t saved_;
#else
    double_precision() {}
    ~double_precision() {}
#endif
    double_precision(const double_precision&) = delete;
    double_precision& operator=(const double_precision&) = delete;
};

}  // namespace distancia::x87
