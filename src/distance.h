// The distance between two points of the plane and the text that shows it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace distancia {

// Returns the Euclidean distance between p = (px, py) and q = (qx, qy),
// computed as the program always has, so that the same coordinates give the
// same double everywhere:
//   dx = qx - px and dy = qy - py, each formed in extended and rounded to
//   double; each squared as one extended multiplication (a zero difference
//   squares to +0); the squares added in extended and the sum rounded to
//   double; its root formed in extended and rounded to double.
// Requires finite coordinates; the result is finite, at most about
// 9.6246e38, and never negative.
double distance(float px, float py, float qx, float qy);

// The text of a distance with two decimals, at most 40 digits and a point.
class distance_text {
public:
    std::string_view view() const { return {chars_.data(), size_}; }

private:
    friend distance_text format_distance(double d);
    void append(std::string_view part);

    std::array<char, 48> chars_{};
    std::size_t size_ = 0;
};

// Returns d in fixed-point notation with two decimals: no sign, no padding,
// at least the digit 0 before the point.  Below 10^16 the digits are those
// of d * 100 rounded to an integer, ties to even.  From 10^16 on only 18
// significant digits are formed, by scaling d in extended to 18 integer
// digits and rounding that to an integer, ties to even; the places after
// them are printed as 0.  At most 40 digits in all, so from 10^38 on only
// one decimal is shown.  Requires 0 <= d < 10^39.
distance_text format_distance(double d);

}  // namespace distancia
