// The DOS program's arena, on this machine: malloc, realloc and free as
// the arena serves them, and the exact comparison past -308 with malloc
// served by an arena of a chosen size, as big_integer gets its memory on
// DOS.  The test replaces this process's malloc, realloc and free: they
// serve from the test's arena while it is engaged, and are the C library's
// otherwise.
#include "dos/arena.h"

#include <gtest/gtest.h>

#include <bit>
#include <csignal>
#include <cstdint>
#include <cstdio>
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
    std::size_t most = 0;  // the highest end of a block, from begin
    void* note(void* block, std::size_t size) {
        if (block != nullptr) {
            const auto top = static_cast<std::size_t>(static_cast<char*>(block) - begin) + ((size + 7) & ~std::size_t{7});
            if (top > most) most = top;
        }
        return block;
    }
    bool contains(const void* p) const {
        const auto* c = static_cast<const char*>(p);
        return begin <= c && c < end;
    }
};
engaged_arena engaged;

}  // namespace

extern "C" {
void* malloc(std::size_t size) {
    return engaged.begin != nullptr ? engaged.note(engaged.memory.allocate(size), size) : __libc_malloc(size);
}
void* realloc(void* block, std::size_t size) {
    if (block == nullptr) return malloc(size);
    if (!engaged.contains(block)) return __libc_realloc(block, size);
    return engaged.note(engaged.memory.reallocate(block, size), size);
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
        engaged.most = 0;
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

// The room that com.ld keeps for the arena at the least: what the exact
// comparison takes for exponents down to -36,000; and the least arena with
// which the program starts.  Both from the build (cmake/dos_program.cmake).
constexpr std::size_t reserve = DISTANCIA_DOS_ARENA_RESERVE;
constexpr std::size_t least_arena = DISTANCIA_DOS_ARENA_MINIMUM;
constexpr std::uint64_t deepest = 36000;

// Every n up to 36,000, each next to a midpoint so that the exact
// comparison decides: the most that any of them takes fits the reserve.
// (A block can double when power_of_five's swap leaves the square in the
// block kept for the quotient, so the need is no smooth function of n: only
// every n shows the most.)
TEST(DosArena, EveryExponentDownToTheDeepestFitsTheReserve) {
    std::vector<std::uint64_t> storage(reserve / 8);
    char* const begin = reinterpret_cast<char*>(storage.data());
    extended m = extended::from_double(1 + 0x1p-24);
    std::size_t most = 0;
    std::uint64_t most_at = 0;
    for (std::uint64_t n = 1; n <= deepest; ++n) {
        m = m.times_ten();
        const serve_from region(begin, begin + reserve);
        // Past the reserve the arena fails, and big_integer ends the test.
        const quotient_bracket bracket = estimate_quotient(m, n, 1);
        if (bracket.decided()) continue;
        round_by_exact_comparison(m, n, bracket);
        if (engaged.most > most) {
            most = engaged.most;
            most_at = n;
        }
    }
    EXPECT_LE(most, reserve) << "at n = " << most_at;
    std::printf("the most the exact comparison takes down to -%llu: %zu bytes, at n = %llu\n",
                static_cast<unsigned long long>(deepest), most, static_cast<unsigned long long>(most_at));
}

// Served from the reserve, the exact comparison gives what it gives with
// all the memory there is; from the least arena of the DOS program it ends the process through abort, before any result.
TEST(DosArenaDeathTest, TheExactComparisonAbortsWhereTheArenaRunsOut) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const extended m = near_midpoint_above_one(deepest);
    const quotient_bracket bracket = estimate_quotient(m, deepest, 1);
    ASSERT_FALSE(bracket.decided());
    const float expected = round_by_exact_comparison(m, deepest, bracket);
    std::vector<std::uint64_t> storage(reserve / 8);
    char* const begin = reinterpret_cast<char*>(storage.data());
    float q = 0;
    {
        const serve_from region(begin, begin + reserve);
        q = round_by_exact_comparison(m, deepest, bracket);
    }
    EXPECT_EQ(std::bit_cast<std::uint32_t>(q), std::bit_cast<std::uint32_t>(expected));
    EXPECT_EXIT(
        {
            const serve_from region(begin, begin + least_arena);
            q = round_by_exact_comparison(m, deepest, bracket);
        },
        testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
}  // namespace distancia
