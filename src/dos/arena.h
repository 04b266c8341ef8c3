// Memory from one fixed region, for malloc, realloc and free on a system
// that has no C library (the DOS .COM, whose region is what its 64 KiB
// segment has left).  Blocks are stacked one above the other; a block freed
// at the top gives its room back at once, together with the freed blocks
// right below it, while one freed further down waits until everything above
// it has gone.  big_integer's temporaries mostly lie above what outlives
// them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace distancia::dos {

class arena {
public:
    constexpr arena() = default;

    // Hands out [begin, end) afresh; what was allocated before is gone.
    void assign(char* begin, char* end);

    // A block of at least `size` bytes, aligned to 8, or nullptr when the
    // region has no room.  The region must be below 4 GiB.
    void* allocate(std::size_t size);
    // As realloc: `block` (from this arena, or nullptr) resized to `size`,
    // its bytes kept up to the smaller size.  In place at the top; otherwise
    // moved, and the old block freed.  nullptr when there is no room, with
    // `block` left as it was.
    void* reallocate(void* block, std::size_t size);
    // As free: `block` from this arena, or nullptr.
    void release(void* block);

private:
    // Before each block's bytes: their number, a multiple of 8, with the
    // lowest bit set once the block is freed, and where the block below
    // starts (its header's offset from begin_, plus 1; 0 for none), so
    // that freeing the top block can go on downwards.  32 bits each, also
    // where pointers are wider, so that a block costs the same everywhere.
    struct header {
        std::uint32_t size;
        std::uint32_t below;
    };

public:
    // What each block costs beyond its bytes rounded up to 8.
    static constexpr std::size_t overhead = sizeof(header);
    static_assert(overhead == 8);

private:
    char* top() const;  // the end of the highest block
    header* below(const header* h) const;

    char* begin_ = nullptr;
    char* end_ = nullptr;
    header* last_ = nullptr;  // the highest block, nullptr when none
};

// malloc's arena in the DOS program, handed its region by the start-up.
// NOLINTNEXTLINE(bugprone-dynamic-static-initializers,cppcoreguidelines-avoid-non-const-global-variables): malloc's, whose interface has no other place for it; its definition (c_library.cpp) is constinit
extern arena program_memory;

}  // namespace distancia::dos
