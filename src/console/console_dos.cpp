// The console services on DOS, from DOS's and the BIOS's own interfaces
// (the calls are listed in dos/interrupts.h).
//
// The standard streams are handles 0 and 1, read and written as bytes
// (int 21h AH=3Fh and AH=40h); whether each is the console comes from its
// device information (IOCTL AX=4400h).  Output is text: each "\n" goes out
// as CR LF, as DOS's text files end their lines.  From the console, DOS's
// line input hands over one typed line at a time, with its echo and editing
// and its CR LF, of at most 127 characters.
//
// Ctrl-C while an answer is typed ends the program at once, with nothing
// more written, and with ERRORLEVEL 3 (the key's code): MS-DOS's line input
// calls int 23h, whose handler standard_input sets to end the program
// (dos::end_program_on_ctrl_c); a line input that
// hands the byte 3 through in the typed line instead (DOSBox's) ends it the
// same way as the line arrives.  Ctrl-Z ends the input, from the console as
// from a file: that is the input stream's rule for the byte 26.
//
// clrscr, through the BIOS (int 10h) on the active page of the current
// text mode, whatever standard output is:
//   the columns and rows     from the BIOS data area (40h:4Ah, 40h:84h)
//   the attribute            the cell under the cursor, as the program
//                            started; its bit 7 is blink while the adapter
//                            has blink enabled (bit 5 of 40h:65h, what the
//                            BIOS records of the mode control register),
//                            and is then cleared; with bright backgrounds
//                            it is part of the background and stays
//   the blanks               AH=06h over the whole screen
//   the cursor               AH=02h to row 0, column 0
//
// getch at the console reads the BIOS keyboard with the enhanced-keyboard
// functions (int 16h AH=10h), which give each key as one word, scan code
// and character, E0h-prefixed keys included:
//   a character byte of 0 or E0h (cursor, function, Alt keys)   0, and the
//                                                     key is consumed whole
//   Ctrl-C                                            3, which stops nothing
//   any other key                                     its character byte, in
//                                                     the console's code page
#include "console/console.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "dos/interrupts.h"

namespace distancia {

namespace {

constexpr std::uint16_t input_handle = 0;
constexpr std::uint16_t output_handle = 1;
constexpr char ctrl_c = 3;

bool is_console(std::uint16_t handle, std::uint16_t which) {
    const std::uint16_t info = dos::device_information(handle);
    return (info & dos::is_device) != 0 && (info & which) != 0;
}

// Writes all of `text`; gives up silently on an error or a full disk.
void write_fully(std::string_view text) {
    while (!text.empty()) {
        const auto request = static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0x8000));
        const int n = dos::write_handle(output_handle, text.data(), request);
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

standard_input::standard_input() : terminal_(is_console(input_handle, dos::is_console_input)) {
    dos::end_program_on_ctrl_c();
}
// DOS puts the int 23h vector back itself as the program ends.
standard_input::~standard_input() = default;

standard_output::standard_output() = default;
standard_output::~standard_output() = default;

std::size_t standard_input::read(char* buffer, std::size_t capacity) {
    const auto request = static_cast<std::uint16_t>(std::min<std::size_t>(capacity, 0x8000));
    const int n = dos::read_handle(input_handle, buffer, request);
    if (n <= 0) return 0;
    const auto size = static_cast<std::size_t>(n);
    if (terminal_ && std::memchr(buffer, ctrl_c, size) != nullptr) dos::end_program(dos::ctrl_c_errorlevel);
    return size;
}

void standard_output::write(std::string_view text) {
    std::array<char, 256> staging;
    std::size_t size = 0;
    for (const char c : text) {
        if (size + 2 > staging.size()) {
            write_fully({staging.data(), size});
            size = 0;
        }
        if (c == '\n') staging[size++] = '\r';
        staging[size++] = c;
    }
    write_fully({staging.data(), size});
}

bool standard_output::is_terminal() { return is_console(output_handle, dos::is_console_output); }

void clrscr() {
    const std::uint8_t page = dos::far_byte(dos::bios_data, dos::active_page);
    // Nothing has been written yet: the cell under the cursor has the
    // attribute it had as the program started.
    auto attribute = static_cast<std::uint8_t>(dos::cell_at_cursor(page) >> 8);
    if ((dos::far_byte(dos::bios_data, dos::mode_select) & dos::blink_enabled) != 0) attribute &= 0x7f;
    const std::uint16_t columns = dos::far_word(dos::bios_data, dos::screen_columns);
    std::uint8_t last_row = dos::far_byte(dos::bios_data, dos::screen_last_row);
    // Adapters before the EGA record no row count: they have 25.
    if (last_row == 0) last_row = 24;
    dos::clear_window(last_row, static_cast<std::uint8_t>(columns - 1), attribute);
    dos::set_cursor(page, 0, 0);
}

// DOS's line input returns a whole line of at most 127 characters, which
// the reader's 512-byte buffer always holds: a typed line never has a rest.
void skip_rest_of_typed_line() {}

int getch() {
    if (is_console(input_handle, dos::is_console_input)) {
        const auto character = static_cast<std::uint8_t>(dos::read_key());
        return character == 0 || character == 0xe0 ? 0 : character;
    }
    char byte;
    return dos::read_handle(input_handle, &byte, 1) == 1 ? static_cast<unsigned char>(byte) : 0;
}

}  // namespace distancia
