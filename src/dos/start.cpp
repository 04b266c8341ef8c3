// The start of the DOS .COM program.  DOS loads the image at offset 100h of
// one segment, after the 256 bytes of the program segment prefix, and jumps
// there with CS, DS, ES and SS all set to that segment and SP at the top of
// the segment (FFFEh), or, with MS-DOS, at the top of the memory it gave the
// program when that is less than 64 KiB.  It
// sets nothing else: the upper halves of the 32-bit registers and the
// direction flag are as they happen to be, the BSS (which the image does not
// hold) is not cleared, and nothing runs static constructors (the linker
// script makes sure there are none).
//
// The segment is laid out as
//   0       the program segment prefix
//   100h    the image: code, then constants and data (com.ld)
//           the BSS, cleared here
//           the arena of malloc (c_library.cpp): all that the stack leaves
//   SP      the stack, growing down, at least stack_reserve bytes
// The start-up checks that the arena has at least arena_minimum bytes and
// otherwise ends the program at once with ERRORLEVEL 255, before anything
// is written.
//
// How far the arena goes: the only memory the program allocates is that of
// the exact comparison for an answer whose decimal exponent k lies below
// -308 (division_by_power_of_ten.cpp), with n = -k.  It holds three blocks
// of at most L + 2 limbs of 8 bytes, L = floor(floor(n / 64) * 233 / 100)
// + 2, and a one-limb one, each with arena::overhead bytes before it:
//  - the quotient side, one limb, allocated first;
//  - 5^n and the room of its square (big_integer::power_of_five), L and
//    L + 2 limbs.  The two swap at each squaring, so the result may own
//    either block; when it owns the upper one, the lower one freed below
//    it cannot be given back;
//  - the quotient side shifted by m.exp - x.exp - n, about 2.32 n bits,
//    which fits L limbs: moved to the top, since it is not there.
// That would be 16 + 3 (8 (L + 2) + 8) = 24 L + 88 bytes, but the square
// can come to lie in the block kept for L limbs, and a block then doubles:
// the need is no smooth function of n, and only every n shows the most
// (dos_arena_test measures every n up to 36,000; doc/development.md gives
// the figures).  The least arena serves answers of thousands of digits;
// the arena the program has with the whole 64 KiB (64 KiB less 256, the
// image, the BSS and stack_reserve) every n up to 36,000, which com.ld
// keeps it serving (arena_reserve, the test's reserve).  An answer whose n
// goes past what the arena serves (n grows by about 1.11 per digit of the
// answer past its 47th) ends the program through abort, with ERRORLEVEL
// 255, before the result is written.
#include <cstddef>

#include "dos/arena.h"
#include "dos/interrupts.h"
#include "dos/memory_functions.h"

namespace {
// The budget's sizes, from the build (cmake/dos_program.cmake), which gives
// com.ld the same.
constexpr std::size_t stack_reserve = DISTANCIA_DOS_STACK_RESERVE;
constexpr std::size_t arena_minimum = DISTANCIA_DOS_ARENA_MINIMUM;
}  // namespace

// From com.ld: where the BSS begins and ends.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): the linker's symbols, whose bytes are the BSS
extern "C" char __bss_start[];
extern "C" char __bss_end[];
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// Clears the BSS and gives the arena its room; ends the program when the
// segment is too small.  Called first, with the stack almost empty.
extern "C" void prepare_program() {
    using namespace distancia::dos;
    char* const bss_begin = &__bss_start[0];
    char* const bss_end = &__bss_end[0];
    fill_bytes(bss_begin, 0, static_cast<std::size_t>(bss_end - bss_begin));
    char* const stack_top = static_cast<char*>(__builtin_frame_address(0));
    if (stack_top - bss_end < static_cast<std::ptrdiff_t>(stack_reserve + arena_minimum)) end_program(255);
    program_memory.assign(bss_end, stack_top - stack_reserve);
}

namespace distancia::dos {
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): leave_program reads it by name, through CS
constinit device_mode_to_restore input_mode_found{};
}  // namespace distancia::dos
static_assert(offsetof(distancia::dos::device_mode_to_restore, word) == 0 &&
              offsetof(distancia::dos::device_mode_to_restore, pending) == 2);

// Every end of the program, with the ERRORLEVEL in AL: standard input's
// mode put back first when input_mode_found holds one, then AH=4Ch.  Its
// memory is reached through CS, and it needs no stack but DOS's own, so
// that the int 23h handler may come here whatever DS and the stack are.
asm(R"(
    .section .text.leave_program, "ax", @progbits
    .globl leave_program
leave_program:
    testb $1, %cs:input_mode_found+2
    jz 1f
    movb %al, %cl
    movw $0x4401, %ax
    xorw %bx, %bx
    movw %cs:input_mode_found, %dx
    xorb %dh, %dh
    int $0x21
    movb %cl, %al
1:
    movb $0x4c, %ah
    int $0x21
)");

// The int 23h handler of interrupts.h, with ctrl_c_errorlevel in AL.  DS
// and the stack are whatever DOS had when it called it; leave_program
// needs neither.
static_assert(distancia::dos::ctrl_c_errorlevel == 3);
asm(R"(
    .section .text.end_on_ctrl_c, "ax", @progbits
    .globl end_on_ctrl_c
end_on_ctrl_c:
    movb $3, %al
    jmp leave_program
)");

// The stack starts at the top of the memory DOS gave the program, as the
// word at 2 of the program segment prefix (the segment after it) says:
// MS-DOS sets SP there when it gave less than 64 KiB, DOSBox leaves it near
// FFFEh all the same.  SP's upper half is cleared, since the compiler's
// code addresses the stack with ESP and EBP; main's result becomes the
// ERRORLEVEL, through leave_program like every other end.
asm(R"(
    .section .text.start, "ax", @progbits
    .globl _start
_start:
    cld
    movw 2, %ax
    movw %ds, %dx
    subw %dx, %ax
    cmpw $0x1000, %ax
    jae 1f
    shlw $4, %ax
    movw %ax, %sp
1:
    movzwl %sp, %esp
    calll prepare_program
    calll main
    jmp leave_program
)");
