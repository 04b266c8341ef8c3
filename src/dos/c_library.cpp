// The C library functions that the program's code needs on DOS, which has
// none: the byte and string functions that the compiler calls, and malloc,
// realloc and free for big_integer, from the arena that the start-up sets
// up in the program's segment.  Running out of it ends the program through
// abort, with ERRORLEVEL 255, before any result can be written.
#include <cstddef>

#include "dos/arena.h"
#include "dos/interrupts.h"
#include "dos/memory_functions.h"

namespace distancia::dos {
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): malloc's, whose interface has no other place for it
constinit arena program_memory;
}  // namespace distancia::dos

using namespace distancia::dos;

extern "C" {

// C's memchr takes a pointer to const and returns one that is not.
void* memchr(const void* s, int c, std::size_t count) { return const_cast<void*>(find_byte(s, c, count)); }  // NOLINT(cppcoreguidelines-pro-type-const-cast)
void* memmove(void* d, const void* s, std::size_t count) { return move_bytes(d, s, count); }
void* memcpy(void* d, const void* s, std::size_t count) { return copy_bytes(d, s, count); }
void* memset(void* d, int c, std::size_t count) { return fill_bytes(d, c, count); }
std::size_t strlen(const char* s) { return string_length(s); }

void* malloc(std::size_t size) { return program_memory.allocate(size); }
void* realloc(void* block, std::size_t size) { return program_memory.reallocate(block, size); }
void free(void* block) { program_memory.release(block); }

[[noreturn]] void abort() { end_program(255); }

}  // extern "C"
