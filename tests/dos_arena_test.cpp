// The DOS program's arena, on this machine: malloc, realloc and free as
// the arena serves them, and the exact comparison past -308 with malloc
// served by an arena of a chosen size, as big_integer gets its memory on
// DOS.  The test replaces this process's malloc, realloc and free: they
// serve from the test's arena while it is engaged, and are the C library's
// otherwise.
#include "dos/arena.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "division_by_power_of_ten.h"
#include "extended.h"

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
}

namespace {

using distancia::dos::arena;

struct engaged_arena {
    arena memory;
    char* begin = nullptr;
    char* end = nullptr;
    bool contains(const void* p) const {
        const auto* c = static_cast<const char*>(p);
        return begin <= c && c < end;
    }
};
engaged_arena engaged;

}  // namespace

extern "C" {
void* malloc(std::size_t size) { return engaged.begin != nullptr ? engaged.memory.allocate(size) : __libc_malloc(size); }
void* realloc(void* block, std::size_t size) {
    if (block == nullptr) return malloc(size);
    return engaged.contains(block) ? engaged.memory.reallocate(block, size) : __libc_realloc(block, size);
}
void free(void* block) {
    if (engaged.contains(block)) {
        engaged.memory.release(block);
    } else {
        __libc_free(block);
    }
}
}

namespace distancia {
namespace {

// malloc serves from [begin, end) for the guard's lifetime.
class serve_from {
public:
    serve_from(char* begin, char* end) {
        engaged.memory.assign(begin, end);
        engaged.end = end;
        engaged.begin = begin;
    }
    ~serve_from() { engaged.begin = engaged.end = nullptr; }
    serve_from(const serve_from&) = delete;
    serve_from& operator=(const serve_from&) = delete;
};

bool aligned(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 7) == 0; }

TEST(DosArena, AllocatesUpToItsEndAndNoFurther) {
    alignas(8) char region[8 + 64 + 8 + 8];
    arena a;
    a.assign(region, region + sizeof region);
    void* first = a.allocate(64);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, region + arena::overhead);
    EXPECT_EQ(a.allocate(9), nullptr) << "9 bytes take 16";
    void* last = a.allocate(8);
    EXPECT_EQ(last, region + sizeof region - 8) << "the last 8 bytes, with their header";
    EXPECT_EQ(a.allocate(0), nullptr) << "not even a header is left";
    EXPECT_EQ(a.allocate(~std::size_t{0}), nullptr) << "a size that rounds past the top of memory";
    EXPECT_EQ(a.allocate(~std::size_t{0} - 6), nullptr);
}

TEST(DosArena, AlignsFromAnUnalignedStart) {
    alignas(8) char region[64];
    arena a;
    a.assign(region + 3, region + sizeof region);
    void* block = a.allocate(5);
    EXPECT_TRUE(aligned(block));
    EXPECT_TRUE(aligned(a.allocate(1)));
}

// Freeing gives room back from the top down: a block freed below the top
// waits for the blocks above it.
TEST(DosArena, FreedBlocksReturnFromTheTop) {
    alignas(8) char region[3 * (8 + 16)];
    arena a;
    a.assign(region, region + sizeof region);
    void* x = a.allocate(16);
    void* y = a.allocate(16);
    void* z = a.allocate(16);
    ASSERT_NE(z, nullptr);
    a.release(y);
    EXPECT_EQ(a.allocate(1), nullptr) << "y's room is below z";
    a.release(z);
    EXPECT_EQ(a.allocate(16), y) << "z gone, y's room and z's come back together";
    a.release(nullptr);
    a.release(x);
    EXPECT_NE(a.allocate(16), nullptr) << "x waits below y's successor, which is still there";
}

TEST(DosArena, ReallocationKeepsTheBytes) {
    alignas(8) char region[256];
    arena a;
    a.assign(region, region + sizeof region);
    auto* low = static_cast<char*>(a.allocate(16));
    std::memcpy(low, "0123456789abcdef", 16);
    auto* top = static_cast<char*>(a.allocate(8));
    std::memcpy(top, "ABCDEFGH", 8);
    EXPECT_EQ(a.reallocate(top, 100), top) << "the top block grows where it is";
    EXPECT_EQ(0, std::memcmp(top, "ABCDEFGH", 8));
    EXPECT_EQ(a.reallocate(top, 256 - 32 + 1), nullptr) << "one byte past the end: the block stays";
    EXPECT_EQ(0, std::memcmp(top, "ABCDEFGH", 8));
    EXPECT_EQ(a.reallocate(top, 4), top) << "and shrinks where it is";
    auto* moved = static_cast<char*>(a.reallocate(low, 24));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved, top + 8 + arena::overhead) << "a block below the top moves above it";
    EXPECT_EQ(0, std::memcmp(moved, "0123456789abcdef", 16));
    EXPECT_EQ(a.reallocate(nullptr, 8) != nullptr, true) << "from nullptr, as malloc";
}

// m with m / 10^n just next to the midpoint above 1 (1 + 2^-24), formed by
// n rounded multiplications by ten: a relative error near n 2^-64, inside
// the 64-bit bounds' spread, so that with 64 bits only the exact comparison
// can decide.
extended near_midpoint_above_one(std::uint64_t n) {
    extended m = extended::from_double(1 + 0x1p-24);
    for (std::uint64_t i = 0; i < n; ++i) m = m.times_ten();
    return m;
}

// What the exact comparison for 10^-n needs at most (start.cpp): three
// blocks of L + 2 limbs and a one-limb one, each with its header.
std::size_t arena_needed(std::uint64_t n) {
    const std::size_t limbs = n / 64 * 233 / 100 + 2;
    return 16 + 3 * (8 * (limbs + 2) + arena::overhead);
}

// The arena that the derivation says suffices serves the exact comparison
// and gives the result it gives with all the memory there is; the least
// arena of the DOS program, 16 KiB, ends the process through abort, before
// any result, where n is beyond what it serves.
TEST(DosArenaDeathTest, TheExactComparisonFitsTheDerivedArenaAndAbortsInLess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        std::uint64_t n;
        const char* why;
    };
    const Case cases[] = {
        {5000, "L just covers 5^n"},
        {18600, "the most that 16 KiB serve"},
        {36000, "what the DOS program's arena serves at least (com.ld)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const extended m = near_midpoint_above_one(c.n);
        const rounded_quotient expected = divide_by_power_of_ten(m, c.n, estimate_limbs{1, 1});
        ASSERT_EQ(expected.stage, deciding_stage::exact_comparison);
        const std::size_t needed = arena_needed(c.n);
        std::vector<std::uint64_t> storage(needed / 8 + 1);
        char* const begin = reinterpret_cast<char*>(storage.data());
        rounded_quotient q{};
        {
            const serve_from region(begin, begin + needed);
            q = divide_by_power_of_ten(m, c.n, estimate_limbs{1, 1});
        }
        EXPECT_EQ(std::bit_cast<std::uint32_t>(q.value), std::bit_cast<std::uint32_t>(expected.value));
        if (c.n > 18600) {
            EXPECT_DEATH(
                {
                    const serve_from region(begin, begin + 16384);
                    q = divide_by_power_of_ten(m, c.n, estimate_limbs{1, 1});
                },
                "");
        }
    }
    EXPECT_LE(arena_needed(18600), std::size_t{16384});
    EXPECT_EQ(arena_needed(36000), std::size_t{31552}) << "as com.ld has it";
}

}  // namespace
}  // namespace distancia
