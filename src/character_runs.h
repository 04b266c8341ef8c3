// The two classes of characters that the reader skips or collects, and the
// runs of them in a buffer.  Whitespace is exactly tab, line feed, vertical
// tab, form feed, carriage return and space; digits are exactly '0' to
// '9'.  Nothing from 128 up belongs to either, whatever the locale.
#pragma once

namespace distancia {

constexpr bool is_space(int c) { return (c >= 9 && c <= 13) || c == ' '; }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The end of the run of whitespace, or of digits, that starts at `begin`:
// the first character in [begin, end) outside the class, or `end`.
const char* end_of_spaces(const char* begin, const char* end);
const char* end_of_digits(const char* begin, const char* end);

}  // namespace distancia
