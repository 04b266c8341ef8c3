// DOSTOOL.COM: what the DOS console tests do inside DOSBox before and after
// the program runs, from the command line (hex numbers):
//   DOSTOOL KEYS 1E61 1C0D ...  puts keys (scan code, character) into the
//                               BIOS keyboard buffer; ERRORLEVEL 1 when full
//   DOSTOOL FILL 58 9F          every cell of the screen that character and
//                               attribute; the cursor stays
//   DOSTOOL PAINT 58 4E         the same in the cursor's cell alone
//   DOSTOOL MODE 1              sets a video mode
//   DOSTOOL ROWS50              50 rows in the colour text mode (8x8 font)
//   DOSTOOL BLINK 0             bit 7 of attributes: 1 blink, 0 background
//   DOSTOOL LEAVE 40            stays resident, so that the next program
//                               gets about that many KiB (decimal) of
//                               memory: what remains below the top of
//                               conventional memory
//   DOSTOOL DUMP FILE           writes the screen to FILE: a first line
//                               "columns rows cursor-row cursor-column
//                               keys-left blink-bit", then per row its
//                               characters and, after a blank, attributes,
//                               each byte as two hex digits
#include <cstdint>

#include "dos/interrupts.h"

using namespace distancia::dos;

namespace {

// The command tail: its length at 80h of the program segment prefix, the
// text from 81h, copied out.
struct command_line {
    char text[128];
    const char* next = text;
    const char* end = text;

    command_line() {
        const std::uint8_t length = far_byte(program_segment(), 0x80);
        for (std::uint8_t i = 0; i < length && i < sizeof text - 1; ++i) {
            text[i] = static_cast<char>(far_byte(program_segment(), static_cast<std::uint16_t>(0x81 + i)));
            ++end;
        }
    }

    // The next word, made 0-terminated in place; nullptr when none is left.
    char* word() {
        while (next != end && *next == ' ') ++next;
        if (next == end) return nullptr;
        char* const start = const_cast<char*>(next);
        while (next != end && *next != ' ') ++next;
        char* const stop = const_cast<char*>(next);
        if (next != end) ++next;
        *stop = 0;
        return start;
    }
};

bool same(const char* a, const char* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

std::uint16_t hex(const char* s) {
    std::uint16_t value = 0;
    for (; *s != 0; ++s) {
        const char c = *s;
        const int digit = c >= '0' && c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = static_cast<std::uint16_t>(value << 4 | digit);
    }
    return value;
}

class dump_file {
public:
    explicit dump_file(const char* name) : handle_(create_file(name)) {}
    ~dump_file() {
        flush();
        if (handle_ >= 0) close_handle(static_cast<std::uint16_t>(handle_));
    }
    void put(char c) {
        if (size_ == sizeof buffer_) flush();
        buffer_[size_++] = c;
    }
    void hex_byte(std::uint8_t b) {
        put("0123456789ABCDEF"[b >> 4]);
        put("0123456789ABCDEF"[b & 15]);
    }
    void number(unsigned n) {
        if (n >= 10) number(n / 10);
        put(static_cast<char>('0' + n % 10));
    }
    void line_end() {
        put('\r');
        put('\n');
    }

private:
    void flush() {
        if (handle_ >= 0 && size_ != 0) write_handle(static_cast<std::uint16_t>(handle_), buffer_, size_);
        size_ = 0;
    }
    int handle_;
    char buffer_[512];
    std::uint16_t size_ = 0;
};

unsigned screen_rows() {
    const std::uint8_t last = far_byte(bios_data, screen_last_row);
    return last == 0 ? 25 : last + 1u;
}

unsigned decimal(const char* s) {
    unsigned value = 0;
    for (; *s >= '0' && *s <= '9'; ++s) value = value * 10 + static_cast<unsigned>(*s - '0');
    return value;
}

// The segment after the program's memory block, at 2 of the program
// segment prefix: for a .COM, the top of conventional memory.
void leave(unsigned kib) {
    const std::uint16_t top = far_word(program_segment(), 2);
    stay_resident(static_cast<std::uint16_t>(top - program_segment() - kib * 64));
}

void dump(const char* name) {
    dump_file out(name);
    const unsigned columns = far_word(bios_data, screen_columns);
    const unsigned rows = screen_rows();
    const std::uint8_t page = far_byte(bios_data, active_page);
    const std::uint16_t cursor = cursor_position(page);
    const unsigned head = far_word(bios_data, keyboard_head);
    const unsigned tail = far_word(bios_data, keyboard_tail);
    const unsigned buffer_start = far_word(bios_data, 0x80);
    const unsigned buffer_end = far_word(bios_data, 0x82);
    const unsigned keys_left = (tail + (buffer_end - buffer_start) - head) % (buffer_end - buffer_start) / 2;
    out.number(columns);
    out.put(' ');
    out.number(rows);
    out.put(' ');
    out.number(cursor >> 8);
    out.put(' ');
    out.number(cursor & 0xff);
    out.put(' ');
    out.number(keys_left);
    out.put(' ');
    out.number((far_byte(bios_data, mode_select) & blink_enabled) != 0 ? 1 : 0);
    out.line_end();
    const std::uint16_t start = far_word(bios_data, page_start);
    for (unsigned row = 0; row < rows; ++row) {
        const auto line = static_cast<std::uint16_t>(start + row * columns * 2);
        for (unsigned column = 0; column < columns; ++column) {
            out.hex_byte(far_byte(text_screen, static_cast<std::uint16_t>(line + column * 2)));
        }
        out.put(' ');
        for (unsigned column = 0; column < columns; ++column) {
            out.hex_byte(far_byte(text_screen, static_cast<std::uint16_t>(line + column * 2 + 1)));
        }
        out.line_end();
    }
}

void fill(std::uint8_t character, std::uint8_t attribute) {
    const std::uint8_t page = far_byte(bios_data, active_page);
    const std::uint16_t cursor = cursor_position(page);
    const unsigned columns = far_word(bios_data, screen_columns);
    set_cursor(page, 0, 0);
    write_cells(page, character, attribute, static_cast<std::uint16_t>(columns * screen_rows()));
    set_cursor(page, static_cast<std::uint8_t>(cursor >> 8), static_cast<std::uint8_t>(cursor));
}

}  // namespace

int main() {
    command_line args;
    const char* command = args.word();
    if (command == nullptr) return 2;
    if (same(command, "KEYS")) {
        while (const char* key = args.word()) {
            if (!put_key(hex(key))) return 1;
        }
    } else if (same(command, "FILL")) {
        const char* character = args.word();
        const char* attribute = args.word();
        if (character == nullptr || attribute == nullptr) return 2;
        fill(static_cast<std::uint8_t>(hex(character)), static_cast<std::uint8_t>(hex(attribute)));
    } else if (same(command, "PAINT")) {
        const char* character = args.word();
        const char* attribute = args.word();
        if (character == nullptr || attribute == nullptr) return 2;
        write_cells(far_byte(bios_data, active_page), static_cast<std::uint8_t>(hex(character)),
                    static_cast<std::uint8_t>(hex(attribute)), 1);
    } else if (same(command, "MODE")) {
        const char* mode = args.word();
        if (mode == nullptr) return 2;
        set_video_mode(static_cast<std::uint8_t>(hex(mode)));
    } else if (same(command, "ROWS50")) {
        load_8x8_font();
    } else if (same(command, "BLINK")) {
        const char* on = args.word();
        if (on == nullptr) return 2;
        set_blink(hex(on) != 0);
    } else if (same(command, "LEAVE")) {
        const char* kib = args.word();
        if (kib == nullptr) return 2;
        leave(decimal(kib));
    } else if (same(command, "DUMP")) {
        const char* name = args.word();
        if (name == nullptr) return 2;
        dump(name);
    } else {
        return 2;
    }
    return 0;
}
