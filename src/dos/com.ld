/* The DOS .COM image: linked as ELF (so that --gc-sections works, which ld
   ignores with OUTPUT_FORMAT(binary)), then made flat by objcopy -O binary.
   DOS loads the image at offset 100h of the program's segment and starts it
   at its first byte: the start-up code comes first.  The BSS follows the
   image and is not part of it; start.cpp clears it. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    /* Nothing runs constructors or destructors of static objects. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    .fini_array : { *(.fini_array .fini_array.* .dtors .dtors.*) }
    __image_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(SIZEOF(.init_array) == 0 && SIZEOF(.fini_array) == 0, "static constructors or destructors: nothing would run them")
/* The image, the BSS, the stack and the arena in 64 KiB.  The sizes come
   from the build (cmake/dos_program.cmake), as symbols: stack_reserve,
   below the segment's top; arena_minimum, the least arena, below which the
   start-up ends the program; arena_reserve, what the arena must have for
   the README's promise, the exact comparison for exponents down to
   -36,000 (dos_arena_test measures it), with 64 bytes for the start-up's
   own stack and alignment. */
ASSERT(__bss_end <= 0x10000 - stack_reserve - arena_minimum, "the program does not fit its 64 KiB segment")
ASSERT(__bss_end <= 0x10000 - 64 - stack_reserve - arena_reserve, "the arena would not serve exponents down to -36,000")
