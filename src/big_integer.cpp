#include "big_integer.h"

#include <algorithm>
#include <bit>
#include <cassert>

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
            const uint128 p = multiply(a[i], b[j]);
            std::uint64_t lo = p.lo + product[i + j];
            std::uint64_t hi = p.hi + (lo < p.lo ? 1 : 0);
            lo += carry;
            hi += lo < carry ? 1 : 0;
            product[i + j] = lo;
            carry = hi;
        }
        product[i + b.size()] = carry;
    }
}

big_integer::big_integer(std::uint64_t value) {
    if (value != 0) limbs_.push_back(value);
}

void big_integer::drop_leading_zeros() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
}

big_integer big_integer::power_of_five(std::uint64_t n) {
    big_integer result(1);
    if (n == 0) return result;
    // 5^n < 2^(2.33 n): room for the result and the square before it.
    const std::size_t limbs = static_cast<std::size_t>(n / 64 * 233 / 100 + 2);
    result.limbs_.reserve(limbs);
    big_integer square;
    square.limbs_.reserve(limbs + 2);
    for (int bit = 63 - std::countl_zero(n); bit >= 0; --bit) {
        square.limbs_.resize(2 * result.limbs_.size());
        multiply_limbs(result.limbs_, result.limbs_, square.limbs_);
        square.drop_leading_zeros();
        std::swap(result.limbs_, square.limbs_);
        if (((n >> bit) & 1) != 0) result.multiply(5);
    }
    return result;
}

void big_integer::multiply(std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (std::uint64_t& limb : limbs_) {
        const uint128 p = distancia::multiply(limb, factor);
        limb = p.lo + carry;
        carry = p.hi + (limb < carry ? 1 : 0);
    }
    if (carry != 0) limbs_.push_back(carry);
    drop_leading_zeros();
}

void big_integer::shift_left(std::uint64_t count) {
    if (limbs_.empty()) return;
    const std::size_t whole = static_cast<std::size_t>(count / 64);
    const int bits = static_cast<int>(count % 64);
    if (bits != 0) {
        std::uint64_t carry = 0;
        for (std::uint64_t& limb : limbs_) {
            const std::uint64_t next = limb >> (64 - bits);
            limb = (limb << bits) | carry;
            carry = next;
        }
        if (carry != 0) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), whole, 0);
}

int compare(const big_integer& a, const big_integer& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
        if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
}

}  // namespace distancia
