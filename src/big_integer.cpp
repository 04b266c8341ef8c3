/*
 * Exact arithmetic on natural numbers of any size, enough to scale a value by powers of five and
 * two and compare the results. Storage grows through resize and reserve, and operations that may
 * leave zeros on top finish with drop_leading_zeros, because compare trusts the limb count before
 * it looks at any limb. Powers of five come from squaring with multiply_limbs into a second number
 * and swapping the two, while multiply_by_limb and shift_left work in place.
 */
#include "big_integer.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <utility>

#include "uint128.h"

namespace distancia {

void multiply_limbs(std::span<const std::uint64_t> a, std::span<const std::uint64_t> b,
                    std::span<std::uint64_t> product) {
    assert(product.size() == a.size() + b.size());
    std::fill(product.begin(), product.end(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.size(); ++j) {
            // limb + a[i] * b[j] + carry <= (2^64 - 1) * 2^64 + (2^64 - 1),
            // which fits 128 bits: the new carry fits a limb.
            const uint128 p = multiply_64x64(a[i], b[j]);
            std::uint64_t lo = p.lo + product[i + j];
            std::uint64_t hi = p.hi + (lo < p.lo ? 1 : 0);
            lo += carry;
            hi += lo < carry ? 1 : 0;
            product[i + j] = lo;
            carry = hi;
        }
        // Earlier rows reached limb i + b.size() - 1 at most, so this one is still zero and can
        // simply be assigned.
        product[i + b.size()] = carry;
    }
}

big_integer::big_integer(std::uint64_t value) {
    if (value == 0) return;
    resize(1);
    limbs_[0] = value;
}

big_integer::big_integer(big_integer&& other) noexcept
    : limbs_(std::exchange(other.limbs_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

// The old buffer passes to other, whose destructor frees it; assigning an object to itself changes
// nothing.
big_integer& big_integer::operator=(big_integer&& other) noexcept {
    std::swap(limbs_, other.limbs_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    return *this;
}

big_integer::~big_integer() { std::free(limbs_); }  // NOLINT(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory): see limbs_

void big_integer::reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    void* grown = std::realloc(limbs_, capacity * sizeof *limbs_);  // NOLINT(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory): see limbs_
    if (grown == nullptr) std::abort();
    limbs_ = static_cast<std::uint64_t*>(grown);
    capacity_ = capacity;
}

void big_integer::resize(std::size_t size) {
    if (size > capacity_) reserve(std::max(size, 2 * capacity_));
    // Memory from realloc is uninitialised, and limbs cut off by an earlier shrink keep stale
    // values.
    if (size > size_) std::fill(limbs_ + size_, limbs_ + size, 0);
    size_ = size;
}

void big_integer::drop_leading_zeros() {
    while (size_ != 0 && limbs_[size_ - 1] == 0) --size_;
}

big_integer big_integer::power_of_five(std::uint64_t n) {
    big_integer result(1);
    if (n == 0) return result;
    // 5^n < 2^(2.33 n): room for the result and the square before it.
    const auto limbs = static_cast<std::size_t>(n / 64 * 233 / 100 + 2);
    result.reserve(limbs);
    big_integer square;
    square.reserve(limbs + 2);
    // For n = 5, binary 101, the result goes 1, 5, 25, then 625 * 5 = 3125.
    for (int bit = 63 - std::countl_zero(n); bit >= 0; --bit) {
        square.resize(2 * result.size_);
        multiply_limbs(result.limbs(), result.limbs(), square.limbs());
        square.drop_leading_zeros();
        // The moves exchange pointers, so both buffers are reused and no limb is copied.
        std::swap(result, square);
        if (((n >> bit) & 1) != 0) result.multiply_by_limb(5);
    }
    return result;
}

void big_integer::multiply_by_limb(std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (std::uint64_t& limb : limbs()) {
        const uint128 p = multiply_64x64(limb, factor);
        limb = p.lo + carry;
        // p.hi is at most 2^64 - 2, so adding the wrapped bit cannot overflow.
        carry = p.hi + (limb < carry ? 1 : 0);
    }
    if (carry != 0) {
        resize(size_ + 1);
        limbs_[size_ - 1] = carry;
    }
    // A factor of 0 leaves nothing but zero limbs.
    drop_leading_zeros();
}

void big_integer::shift_left(std::uint64_t count) {
    if (size_ == 0) return;
    const auto whole = static_cast<std::size_t>(count / 64);
    const int bits = static_cast<int>(count % 64);
    const std::size_t old_size = size_;
    // The extra limb takes the bits pushed out of the top: 2^63 + 1 shifted by 68 gives the limbs
    // 0, 16, 8.
    resize(old_size + whole + 1);
    // From the top down, limb i of the result takes the bits of limbs
    // i - whole and i - whole - 1 of the old value.
    for (std::size_t i = old_size + whole + 1; i-- > whole;) {
        const std::size_t from = i - whole;
        const std::uint64_t high = from < old_size ? limbs_[from] : 0;
        const std::uint64_t low = from > 0 ? limbs_[from - 1] : 0;
        // With bits at 0 the right shift would be by 64, which is undefined for a 64-bit value.
        limbs_[i] = bits == 0 ? high : (high << bits) | (low >> (64 - bits));
    }
    std::fill(limbs_, limbs_ + whole, 0);
    drop_leading_zeros();
}

int compare(const big_integer& a, const big_integer& b) {
    // With no zero limb on top, more limbs means a larger number.
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (std::size_t i = a.size_; i-- > 0;) {
        if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
}

}  // namespace distancia
