// The console services on DOS, from DOS's and the BIOS's own interfaces
// (the calls are listed in dos/interrupts.h).
//
// The standard streams are handles 0 and 1, read and written as bytes
// (int 21h AH=3Fh and AH=40h); whether each is the console comes from its
// device information (IOCTL AX=4400h).  Output is text: each "\n" goes out
// as CR LF, as DOS's text files end their lines.
//
// From the console, DOS's line input hands over one typed line at a time,
// with its echo and editing, ended by CR (CR LF where the read has room),
// in cooked mode.  standard_input turns cooked mode on for its lifetime
// when it finds the console raw (bit 5 of the device word, IOCTL AX=4401h:
// raw, DOS's read waits for as many keys as were asked for, without echo),
// and exactly the word found is put back on every way out: its end, and
// every end of the program while it lives, which all go through start.cpp's
// leave_program (the key, Ctrl-C through int 23h or as a byte, memory
// running out).
//
// What standard_input makes of the typed line, a piece per read:
//   MS-DOS's line input        at most 127 characters, ended by Enter:
//                              every read holds a whole line
//   DOSBox's line input        a line of any length, handed over in pieces
//                              of the size asked for: the reads ask for 2
//                              bytes less than the buffer holds, and the
//                              keys after a first piece that is full are
//                              refused as MS-DOS's line input refuses keys
//                              past its limit, with the bell (BEL) and no
//                              echo, up to Enter, which is echoed; so a typed
//                              line is at most 510 characters, handed over
//                              whole, and nothing of it is left after it
//   a line end                 always CR LF: LF added after a CR where the
//                              read had no room for it, CR LF after a
//                              piece whose rest was refused
//   the byte 0 and the one     a key without a character (cursor and
//   after it                   function keys, Alt with a key, Ctrl-2), as
//                              DOSBox's line input puts it into the line:
//                              the second byte is its scan code and never
//                              a character of its own (Ctrl-2's is 3)
//   Ctrl-C                     ends the program at once, with nothing more
//                              written, and with ERRORLEVEL 3 (the key's
//                              code): MS-DOS's line input calls int 23h as
//                              the key is typed, whose handler
//                              standard_input sets (dos::end_program_on_ctrl_c);
//                              DOSBox's hands the byte 3 through in the line,
//                              which ends the program as the line arrives,
//                              that is at Enter
//   Ctrl-Z                     ends the input, from the console as from a
//                              file: that is the input stream's rule for the
//                              byte 26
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
// and character:
//   a character byte of 0 (function keys, Alt keys,      0, and the key is
//   the keypad's cursor keys)                            consumed whole
//   the character E0h with the scan code of a grey key   0, and the same
//   of the cursor block (Insert, Delete, Home, End,
//   Page Up, Page Down, the arrows; alone, with Shift
//   or with Ctrl)
//   Ctrl-C                                               3, which stops
//                                                        nothing
//   any other key, E0h with any other scan code          its character
//   included (a typed character E0h: alpha in code       byte, in the
//   page 437, O with an acute accent in 850)             console's code
//                                                        page
#include "console/console.h"
#include "console/crlf_writer.h"
#include "console/redirected_key.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "dos/interrupts.h"

namespace distancia {

namespace {

constexpr std::uint16_t input_handle = 0;
constexpr std::uint16_t output_handle = 1;
constexpr char ctrl_c = 3;
constexpr char carriage_return = '\r';
constexpr char line_feed = '\n';
constexpr char bell = 7;

bool is_console(std::uint16_t handle, std::uint16_t which) {
    const std::uint16_t info = dos::device_information(handle);
    return (info & dos::is_device) != 0 && (info & which) != 0;
}

// The scan codes that the enhanced keyboard's functions give with the
// character E0h for the grey keys of the cursor block: alone or with Shift
// (Home, Up, Page Up, Left, Right, End, Down, Page Down, Insert, Delete)
// and with Ctrl (Left, Right, End, Page Down, Home, Page Up, Up, Down,
// Insert, Delete).  With Alt they have the character 0.
bool is_grey_key(std::uint8_t scan_code) {
    constexpr std::array<std::uint8_t, 20> grey{0x47, 0x48, 0x49, 0x4b, 0x4d, 0x4f, 0x50, 0x51, 0x52, 0x53,
                                                0x73, 0x74, 0x75, 0x76, 0x77, 0x84, 0x8d, 0x91, 0x92, 0x93};
    return std::find(grey.begin(), grey.end(), scan_code) != grey.end();
}

// A handle's bytes as DOS reads and writes them, with nothing added: a
// read takes at most 32 KiB and gives 0 at the end or on an error; a write
// gives up silently on an error or a full disk.
class handle_bytes final : public byte_source, public byte_sink {
public:
    explicit handle_bytes(std::uint16_t handle) : handle_(handle) {}

    std::size_t read(char* buffer, std::size_t capacity) override {
        const int n = dos::read_handle(handle_, buffer, request_size(capacity));
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }

    void write(std::string_view text) override {
        while (!text.empty()) {
            const int n = dos::write_handle(handle_, text.data(), request_size(text.size()));
            if (n <= 0) return;
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    }

private:
    // The most that one call asks DOS for, of `size` bytes.
    static std::uint16_t request_size(std::size_t size) { return static_cast<std::uint16_t>(std::min<std::size_t>(size, 0x8000)); }

    std::uint16_t handle_;
};

// What a piece of a typed line, as DOS's line input handed it over, holds.
struct typed_piece {
    bool has_ctrl_c = false;
    bool ends_line = false;          // its last byte is the line's CR, or the LF after it
    bool scan_code_pending = false;  // its last byte is the 0 of a key whose scan code DOS still holds
};

typed_piece look_at_piece(const char* bytes, std::size_t size) {
    typed_piece piece;
    bool scan_code_next = false;
    char previous = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = bytes[i];
        const bool scan_code = scan_code_next;
        scan_code_next = !scan_code && c == 0;
        if (scan_code || c == 0) {
            piece.ends_line = false;
            previous = 0;
            continue;
        }
        if (c == ctrl_c) piece.has_ctrl_c = true;
        piece.ends_line = c == carriage_return || (c == line_feed && previous == carriage_return);
        previous = c;
    }
    piece.scan_code_pending = scan_code_next;
    return piece;
}

// The rest of a typed line whose first piece filled the read, refused key
// by key from the BIOS as MS-DOS's line input refuses keys past its limit:
// the bell for each, no echo, until Enter, which is echoed as CR LF.
// Ctrl-C ends the program.  A scan code that DOS still holds of the piece's
// last key is taken first, so that nothing of the line is left.
void refuse_rest_of_line(bool scan_code_pending) {
    if (scan_code_pending) {
        char scan_code;
        dos::read_handle(input_handle, &scan_code, 1);
    }
    for (;;) {
        const auto character = static_cast<char>(dos::read_key());
        if (character == carriage_return) break;
        if (character == ctrl_c) dos::end_program(dos::ctrl_c_errorlevel);
        dos::echo(bell);
    }
    dos::echo(carriage_return);
    dos::echo(line_feed);
}

}  // namespace

standard_input::standard_input() : terminal_(is_console(input_handle, dos::is_console_input)) {
    dos::end_program_on_ctrl_c();
    if (!terminal_) return;
    const std::uint16_t found = dos::device_information(input_handle);
    if ((found & dos::is_raw) == 0) return;
    // Recorded before the change, so that an end at any moment puts back
    // what was found.
    dos::input_mode_found = {found, 1};
    dos::set_device_information(input_handle, static_cast<std::uint16_t>(found & ~dos::is_raw));
}

// DOS puts the int 23h vector back itself as the program ends.
standard_input::~standard_input() {
    if (dos::input_mode_found.pending == 0) return;
    dos::set_device_information(input_handle, dos::input_mode_found.word);
    dos::input_mode_found.pending = 0;
}

standard_output::standard_output() = default;
standard_output::~standard_output() = default;

std::size_t standard_input::read(char* buffer, std::size_t capacity) {
    // At the console, room for the CR LF that may have to be added.
    const std::size_t room = terminal_ && capacity > 2 ? 2 : 0;
    handle_bytes bytes(input_handle);
    std::size_t size = bytes.read(buffer, capacity - room);
    if (size == 0 || room == 0) return size;
    const typed_piece piece = look_at_piece(buffer, size);
    if (piece.has_ctrl_c) dos::end_program(dos::ctrl_c_errorlevel);
    if (!piece.ends_line) {
        refuse_rest_of_line(piece.scan_code_pending);
        buffer[size++] = carriage_return;
        buffer[size++] = line_feed;
    } else if (buffer[size - 1] == carriage_return) {
        buffer[size++] = line_feed;
    }
    return size;
}

// The staging buffer is on the stack, which is small (the stack reserve of
// cmake/dos_program.cmake).
void standard_output::write(std::string_view text) {
    std::array<char, 256> staging{};
    handle_bytes raw(output_handle);
    write_crlf(text, staging, raw);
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

// standard_input hands every typed line over whole, with its line end, and
// refuses what DOSBox's line input would hand over of a longer one: a
// typed line never has a rest.
void skip_rest_of_typed_line() {}

int getch() {
    if (is_console(input_handle, dos::is_console_input)) {
        const std::uint16_t key = dos::read_key();
        const auto character = static_cast<std::uint8_t>(key);
        return character == 0 || (character == 0xe0 && is_grey_key(static_cast<std::uint8_t>(key >> 8))) ? 0 : character;
    }
    handle_bytes bytes(input_handle);
    return redirected_key(bytes);
}

}  // namespace distancia
