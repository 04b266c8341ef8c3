// The DOS and BIOS services that the DOS build uses, one tiny inline wrapper
// per call, named after what it does.  Real mode, a .COM program: CS, DS, ES
// and SS all hold the program's segment, so a near pointer is an offset in
// it (below 64 KiB); other memory (the BIOS data area, the text screen) is
// reached through FS.
//
//   int 21h AH=3Fh  read_handle            read from a file or device handle
//   int 21h AH=07h  read_byte_without_echo  one byte of standard input
//   int 21h AH=40h  write_handle           write to a handle
//   int 21h AX=4400h device_information    what a handle is (IOCTL)
//   int 21h AX=4401h set_device_information  a device's mode (IOCTL)
//   int 21h AH=25h  set_interrupt_vector   install a handler (int 23h)
//   int 21h AH=35h  interrupt_vector       (the tests' tool)
//   int 21h AH=4Ch  end_program            end with an ERRORLEVEL (through
//                                          start.cpp's leave_program)
//   int 21h AH=3Ch  create_file            (the tests' tool)
//   int 21h AX=3D00h open_file             (the tests' tool)
//   int 21h AH=3Eh  close_handle           (the tests' tool)
//   int 21h AH=31h  stay_resident          (the tests' tool)
//   int 16h AH=10h  read_key               one key of the enhanced keyboard
//   int 16h AH=05h  put_key                put a key into the buffer (the
//                                          tests' tool)
//   int 10h AH=00h  set_video_mode         (the tests' tool)
//   int 10h AH=05h  select_page            the active text page (the
//                                          tests' tool)
//   int 10h AX=1112h load_8x8_font         50 rows on a VGA (the tests' tool)
//   int 10h AX=1003h set_blink             blink or bright backgrounds
//                                          (the tests' tool)
//   int 10h AH=08h  cell_at_cursor         character and attribute there
//   int 10h AH=0Eh  echo                   a character at the cursor, as
//                                          the teletype writes it
//   int 10h AH=09h  write_cells            (the tests' tool)
//   int 10h AH=06h  clear_window           blanks of one attribute
//   int 10h AH=02h  set_cursor
//   int 10h AH=03h  cursor_position        (the tests' tool)
#pragma once

#include <cstdint>

namespace distancia::dos {

// The offset of a pointer into the program's segment.
inline std::uint16_t offset_of(const void* p) {
    // An address as the number that DOS and the BIOS take for it.
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}

// Reads up to `count` bytes; the number read (0 at the end of a file), or
// -1 on an error.  From the console in its usual (cooked) mode, DOS's line
// input delivers one typed line, with its CR LF, of at most 127 characters.
inline int read_handle(std::uint16_t handle, void* buffer, std::uint16_t count) {
    std::uint16_t result;
    bool failed;
    asm volatile("int $0x21"
                 : "=a"(result), "=@ccc"(failed)
                 : "a"(std::uint16_t{0x3f00}), "b"(handle), "c"(count), "d"(offset_of(buffer))
                 : "memory");
    return failed ? -1 : result;
}

// Reads one byte of standard input, without echo and without a check for
// Ctrl-C.  From DOSBox's console, the scan code that its line input holds
// of a key comes first (a read through the handle would echo it).
inline std::uint8_t read_byte_without_echo() {
    std::uint16_t result = 0x0700;
    asm volatile("int $0x21"
                 : "+a"(result)
                 :
                 : "memory", "cc");
    return static_cast<std::uint8_t>(result);
}

// Writes `count` bytes; the number written, or -1 on an error.
inline int write_handle(std::uint16_t handle, const void* buffer, std::uint16_t count) {
    std::uint16_t result;
    bool failed;
    asm volatile("int $0x21"
                 : "=a"(result), "=@ccc"(failed)
                 : "a"(std::uint16_t{0x4000}), "b"(handle), "c"(count), "d"(offset_of(buffer))
                 : "memory");
    return failed ? -1 : result;
}

// The device information word of a handle, 0 on an error.  Bit 7: a
// device, not a file; with it, bit 0: the console's input, bit 1: its
// output, bit 5: raw (binary) mode, in which DOS's read of the console
// takes keys as they come, without line editing, echo or Ctrl-C, until
// the count asked for is there.
inline std::uint16_t device_information(std::uint16_t handle) {
    std::uint16_t info;
    std::uint16_t function = 0x4400;  // DOS puts an error code here on failure
    bool failed;
    asm volatile("int $0x21"
                 : "=d"(info), "=@ccc"(failed), "+a"(function)
                 : "b"(handle)
                 : "memory");
    return failed ? 0 : info;
}
constexpr std::uint16_t is_device = 0x80;
constexpr std::uint16_t is_console_input = 0x01;
constexpr std::uint16_t is_console_output = 0x02;
constexpr std::uint16_t is_raw = 0x20;

// Sets the mode bits of a device handle from `info` (a device information
// word; DOS takes its low byte and wants the high one 0).
inline void set_device_information(std::uint16_t handle, std::uint16_t info) {
    std::uint16_t function = 0x4401;  // DOS puts an error code here on failure
    asm volatile("int $0x21"
                 : "+a"(function)
                 : "b"(handle), "d"(static_cast<std::uint16_t>(info & 0xff))
                 : "memory", "cc");
}

// Points interrupt `number` at `handler`, an offset in the program's
// segment.  DOS puts int 22h to 24h back from the program segment prefix as
// the program ends.
inline void set_interrupt_vector(std::uint8_t number, std::uint16_t handler) {
    asm volatile("int $0x21"
                 :
                 : "a"(static_cast<std::uint16_t>(0x2500 | number)), "d"(handler)
                 : "memory");
}

// Where interrupt `number` points: segment (high word) and offset.
inline std::uint32_t interrupt_vector(std::uint8_t number) {
    std::uint16_t segment;
    std::uint16_t offset;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
                 : "=r"(segment), "=b"(offset)
                 : "a"(static_cast<std::uint16_t>(0x3500 | number))
                 : "memory");
    return static_cast<std::uint32_t>(segment) << 16 | offset;
}

// Opens a file for reading; its handle, or -1 on an error.
inline int open_file(const char* name) {
    std::uint16_t result;
    bool failed;
    asm volatile("int $0x21"
                 : "=a"(result), "=@ccc"(failed)
                 : "a"(std::uint16_t{0x3d00}), "d"(offset_of(name))
                 : "memory");
    return failed ? -1 : result;
}

// Creates (or empties) a file; its handle, or -1 on an error.
inline int create_file(const char* name) {
    std::uint16_t result;
    bool failed;
    asm volatile("int $0x21"
                 : "=a"(result), "=@ccc"(failed)
                 : "a"(std::uint16_t{0x3c00}), "c"(std::uint16_t{0}), "d"(offset_of(name))
                 : "memory");
    return failed ? -1 : result;
}

inline void close_handle(std::uint16_t handle) {
    std::uint16_t result;
    asm volatile("int $0x21"
                 : "=a"(result)
                 : "a"(std::uint16_t{0x3e00}), "b"(handle)
                 : "memory", "cc");
}

// The ERRORLEVEL of a program that Ctrl-C ends: the key's code.
constexpr std::uint8_t ctrl_c_errorlevel = 3;

// The device information word that the program's end puts back on
// standard input (handle 0) while `pending` is set: the console's mode as
// the program found it, while the program runs with another.  start.cpp's
// leave_program, which every end goes through, reads it: the return from
// main, end_program (abort and running out of memory included) and the
// int 23h handler.
struct device_mode_to_restore {
    std::uint16_t word;
    std::uint16_t pending;  // 0 or 1
};
// NOLINTNEXTLINE(bugprone-dynamic-static-initializers,cppcoreguidelines-avoid-non-const-global-variables): leave_program reads it by name, through CS; its definition (start.cpp) is constinit
extern "C" device_mode_to_restore input_mode_found;

// start.cpp's int 23h handler, which DOS calls for Ctrl-C (or Ctrl-Break)
// in its line input or wherever it checks for one: it ends the program, as
// DOS's own handler would, but with ctrl_c_errorlevel and through
// leave_program.
extern "C" void end_on_ctrl_c();

// Makes Ctrl-C end the program with ctrl_c_errorlevel for the rest of the
// run.  DOS puts the program's int 23h vector back as the program ends.
inline void end_program_on_ctrl_c() {
    // The handler's address as the offset that the vector takes.
    set_interrupt_vector(0x23, offset_of(reinterpret_cast<const void*>(&end_on_ctrl_c)));  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}

// Ends the program but keeps the first `paragraphs` (16 bytes each) of its
// memory, from the program segment prefix on, taken for good.
[[noreturn]] inline void stay_resident(std::uint16_t paragraphs) {
    asm volatile("int $0x21"
                 :
                 : "a"(std::uint16_t{0x3100}), "d"(paragraphs));
    __builtin_unreachable();
}

// start.cpp's way out, entered by a jump with the ERRORLEVEL in AL.
extern "C" [[noreturn]] void leave_program();

// Ends the program; `code` becomes the ERRORLEVEL.  The console's mode
// that input_mode_found holds is put back first.
[[noreturn]] inline void end_program(std::uint8_t code) {
    asm volatile("jmp leave_program"
                 :
                 : "a"(std::uint16_t{code}));
    __builtin_unreachable();
}

// The character on the screen at the cursor of `page` (BH), as DOS's line
// input echoes it on the active page: a control character does what the
// BIOS does with it (CR, LF, a beep for BEL) and the cursor moves on.  Some
// BIOSes write to the active page whatever BH says (DOSBox's does), others
// to BH's.
inline void echo(std::uint8_t page, char c) {
    asm volatile("int $0x10"
                 :
                 : "a"(static_cast<std::uint16_t>(0x0e00 | static_cast<unsigned char>(c))),
                   "b"(static_cast<std::uint16_t>(page << 8 | 0x07))
                 : "memory", "cc");
}

// Waits for a key: the scan code in the high byte, the character in the low
// one (0 for keys that have none, E0h for the grey keys of the cursor
// block, and for a typed character E0h too).
inline std::uint16_t read_key() {
    std::uint16_t key;
    asm volatile("int $0x16"
                 : "=a"(key)
                 : "a"(std::uint16_t{0x1000})
                 : "memory");
    return key;
}

// Puts a key (scan code and character) at the end of the keyboard buffer;
// false when the buffer is full.
inline bool put_key(std::uint16_t key) {
    std::uint16_t result;
    asm volatile("int $0x16"
                 : "=a"(result)
                 : "a"(std::uint16_t{0x0500}), "c"(key)
                 : "memory");
    return (result & 0xff) == 0;
}

inline void set_video_mode(std::uint8_t mode) {
    asm volatile("int $0x10"
                 :
                 : "a"(std::uint16_t{mode})
                 : "memory", "cc");
}

inline void select_page(std::uint8_t page) {
    asm volatile("int $0x10"
                 :
                 : "a"(static_cast<std::uint16_t>(0x0500 | page))
                 : "memory", "cc");
}

inline void load_8x8_font() {
    asm volatile("int $0x10"
                 :
                 : "a"(std::uint16_t{0x1112}), "b"(std::uint16_t{0})
                 : "memory", "cc");
}

// Bit 7 of an attribute is blink (true) or part of the background (false).
inline void set_blink(bool blink) {
    asm volatile("int $0x10"
                 :
                 : "a"(std::uint16_t{0x1003}), "b"(static_cast<std::uint16_t>(blink ? 1 : 0))
                 : "memory", "cc");
}

// The character (low byte) and attribute (high byte) under the cursor.
inline std::uint16_t cell_at_cursor(std::uint8_t page) {
    std::uint16_t cell;
    asm volatile("int $0x10"
                 : "=a"(cell)
                 : "a"(std::uint16_t{0x0800}), "b"(std::uint16_t(page << 8))
                 : "memory");
    return cell;
}

// Writes `count` copies of a character with an attribute from the cursor
// on; the cursor stays.
inline void write_cells(std::uint8_t page, std::uint8_t character, std::uint8_t attribute, std::uint16_t count) {
    asm volatile("int $0x10"
                 :
                 : "a"(static_cast<std::uint16_t>(0x0900 | character)),
                   "b"(static_cast<std::uint16_t>(page << 8 | attribute)), "c"(count)
                 : "memory", "cc");
}

// Fills rows 0 to `last_row` and columns 0 to `last_column` with blanks of
// `attribute` (scrolling the window up by all its rows).
inline void clear_window(std::uint8_t last_row, std::uint8_t last_column, std::uint8_t attribute) {
    asm volatile("int $0x10"
                 :
                 : "a"(std::uint16_t{0x0600}), "b"(static_cast<std::uint16_t>(attribute << 8)), "c"(std::uint16_t{0}),
                   "d"(static_cast<std::uint16_t>(last_row << 8 | last_column))
                 : "memory", "cc");
}

// Row and column from 0.
inline void set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
    asm volatile("int $0x10"
                 :
                 : "a"(std::uint16_t{0x0200}), "b"(static_cast<std::uint16_t>(page << 8)),
                   "d"(static_cast<std::uint16_t>(row << 8 | column))
                 : "memory", "cc");
}

// The cursor's row (high byte) and column (low byte), from 0.
inline std::uint16_t cursor_position(std::uint8_t page) {
    std::uint16_t position;
    std::uint16_t shape;
    asm volatile("int $0x10"
                 : "=d"(position), "=c"(shape)
                 : "a"(std::uint16_t{0x0300}), "b"(static_cast<std::uint16_t>(page << 8))
                 : "memory", "cc");
    return position;
}

// The program's segment, which also holds the program segment prefix.
inline std::uint16_t program_segment() {
    std::uint16_t segment;
    asm("movw %%ds, %0"
        : "=r"(segment));
    return segment;
}

// A byte or a word of memory outside the program's segment.
inline std::uint8_t far_byte(std::uint16_t segment, std::uint16_t offset) {
    std::uint8_t value;
    asm volatile("movw %1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(segment), "r"(std::uint32_t{offset})
                 : "memory");
    return value;
}
inline std::uint16_t far_word(std::uint16_t segment, std::uint16_t offset) {
    return static_cast<std::uint16_t>(far_byte(segment, offset) | far_byte(segment, static_cast<std::uint16_t>(offset + 1)) << 8);
}
inline void set_far_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    asm volatile("movw %0, %%fs\n\tmovb %2, %%fs:(%1)"
                 :
                 : "r"(segment), "r"(std::uint32_t{offset}), "q"(value)
                 : "memory");
}
inline void set_far_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    set_far_byte(segment, offset, static_cast<std::uint8_t>(value));
    set_far_byte(segment, static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(value >> 8));
}

// What the BIOS records of the screen, at segment 40h.
constexpr std::uint16_t bios_data = 0x40;
constexpr std::uint16_t screen_columns = 0x4a;   // word
constexpr std::uint16_t active_page = 0x62;      // byte
constexpr std::uint16_t mode_select = 0x65;      // byte: the adapter's mode control register
constexpr std::uint16_t screen_last_row = 0x84;  // byte: rows - 1 (EGA and later; 0 before)
constexpr std::uint16_t page_start = 0x4e;       // word: the active page's offset in video memory
constexpr std::uint16_t keyboard_head = 0x1a;    // word: the next key in the buffer
constexpr std::uint16_t keyboard_tail = 0x1c;    // word: where the next key goes
constexpr std::uint16_t text_screen = 0xb800;    // the colour text modes' video memory
constexpr std::uint8_t blink_enabled = 0x20;     // in mode_select

}  // namespace distancia::dos
