/*
 * Keeps a stack of blocks in one region, with last_ as its only record of the highest; the next
 * block's place is computed from that header. Allocation pushes a header and moves last_ up,
 * release marks a header and moves last_ down past marked ones, and reallocation combines the two
 * unless the block is on top. assign must come first, as it sets the bounds.
 */
#include "dos/arena.h"

#include <cstdint>

#include "dos/memory_functions.h"

namespace distancia::dos {

namespace {

constexpr std::uint32_t freed = 1;

// `size` rounded up to 8, or 0 when that does not fit a size_t.
constexpr std::size_t round_up(std::size_t size) { return size > ~std::size_t{0} - 7 ? 0 : (size + 7) & ~std::size_t{7}; }

}  // namespace

void arena::assign(char* begin, char* end) {
    const auto misalignment = reinterpret_cast<std::uintptr_t>(begin) & 7;
    // An address that is 3 above a multiple of 8 moves up by 5.
    begin_ = misalignment == 0 ? begin : begin + (8 - misalignment);
    end_ = end;
    last_ = nullptr;
}

arena::header* arena::below(const header* h) const {
    return h->below == 0 ? nullptr : reinterpret_cast<header*>(begin_ + (h->below - 1));
}

char* arena::top() const {
    if (last_ == nullptr) return begin_;
    return reinterpret_cast<char*>(last_) + overhead + (last_->size & ~freed);
}

void* arena::allocate(std::size_t size) {
    const std::size_t bytes = round_up(size);
    char* const start = top();
    // Testing for the header's room first keeps the unsigned subtraction of overhead from
    // wrapping; end_ can lie below start once assign has aligned begin_.
    if (end_ < start || static_cast<std::size_t>(end_ - start) < overhead ||
        static_cast<std::size_t>(end_ - start) - overhead < bytes || (bytes == 0 && size != 0)) {
        return nullptr;
    }
    auto* h = reinterpret_cast<header*>(start);
    h->size = static_cast<std::uint32_t>(bytes);
    // The first block starts at offset 0, so its successor stores 1, distinct from 0 for none.
    h->below = last_ == nullptr ? 0 : static_cast<std::uint32_t>(reinterpret_cast<char*>(last_) - begin_ + 1);
    last_ = h;
    return start + overhead;
}

void* arena::reallocate(void* block, std::size_t size) {
    if (block == nullptr) return allocate(size);
    auto* h = reinterpret_cast<header*>(static_cast<char*>(block) - overhead);
    const std::size_t bytes = round_up(size);
    if (h == last_) {
        // At the top: the block grows or shrinks where it is.
        if (bytes == 0 && size != 0) return nullptr;
        if (static_cast<std::size_t>(end_ - static_cast<char*>(block)) < bytes) return nullptr;
        h->size = static_cast<std::uint32_t>(bytes);
        return block;
    }
    void* moved = allocate(size);
    if (moved == nullptr) return nullptr;
    const std::size_t kept = h->size < bytes ? h->size : bytes;
    copy_bytes(moved, block, kept);
    // The moved block now lies above, so this only marks the old one.
    release(block);
    return moved;
}

void arena::release(void* block) {
    if (block == nullptr) return;
    auto* h = reinterpret_cast<header*>(static_cast<char*>(block) - overhead);
    h->size |= freed;
    while (last_ != nullptr && (last_->size & freed) != 0) last_ = below(last_);
}

}  // namespace distancia::dos
