// Natural numbers of any size, as arrays of 64-bit limbs, least significant
// first: what an exact comparison of a decimal value with a binary one
// needs, and the schoolbook product that wide fixed-size estimates share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace distancia {

// Writes the exact product a * b into `product`, which must have
// a.size() + b.size() limbs and overlap neither factor.  Quadratic: every
// limb of a times every limb of b.
void multiply_limbs(std::span<const std::uint64_t> a, std::span<const std::uint64_t> b,
                    std::span<std::uint64_t> product);

class big_integer {
public:
    explicit big_integer(std::uint64_t value);
    big_integer(const big_integer&) = delete;
    big_integer& operator=(const big_integer&) = delete;
    big_integer(big_integer&& other) noexcept;
    big_integer& operator=(big_integer&& other) noexcept;
    ~big_integer();

    // Returns 5^n, by squaring from the top bit of n down, multiplying by 5
    // for each set bit: about 2.32 n bits, n^2 / 2300 limb products.
    static big_integer power_of_five(std::uint64_t n);

    // *this = *this * factor.
    void multiply_by_limb(std::uint64_t factor);
    // *this = *this * 2^count.
    void shift_left(std::uint64_t count);

    // -1, 0 or 1 as a is below, equal to or above b.
    friend int compare(const big_integer& a, const big_integer& b);

private:
    big_integer() = default;
    std::span<std::uint64_t> limbs() { return {limbs_, size_}; }
    std::span<const std::uint64_t> limbs() const { return {limbs_, size_}; }
    void reserve(std::size_t capacity);
    // Sets the number of limbs, keeping the low ones; new ones are zero.
    void resize(std::size_t size);
    void drop_leading_zeros();

    // The limbs live in memory from malloc: a standard container would link
    // the library's exception machinery into the program, whose start-up
    // would then cost every run more than the whole dialogue's arithmetic.
    // Running out of memory aborts the program.
    std::uint64_t* limbs_ = nullptr;
    std::size_t size_ = 0;  // no zero limb at the top; none for 0
    std::size_t capacity_ = 0;
};

}  // namespace distancia
