// DOSTOOL.COM: what the DOS console tests do inside DOSBox before and after
// the program runs, from the command line (hex numbers):
//   DOSTOOL KEYS 1E61 1C0D ...  puts keys (scan code, character) into the
//                               BIOS keyboard buffer; ERRORLEVEL 1 when full
//   DOSTOOL FEED FILE           types the keys of FILE, any number, as a
//                               person would: the keys in the same words
//                               as KEYS takes, and Wn (n decimal, below
//                               256) for a pause of n timer ticks (of 55
//                               ms) before the next key, separated by
//                               blanks or line ends.  The first FEED of a
//                               session stays resident, hooked to the
//                               timer (int 1Ch) and the keyboard's
//                               functions (int 16h), and at each tick and
//                               each read or check of a key refills the
//                               BIOS buffer with as many of the keys as it
//                               takes; a later FEED hands that
//                               resident feeder its new keys in place of
//                               what it had left.  FEED empties the BIOS
//                               buffer first.  ERRORLEVEL 1 when FILE
//                               cannot be read or holds too many keys
//   DOSTOOL MSDOS 1             stays resident, hooked to int 21h, and makes
//                               DOSBox's console what MS-DOS's is in two
//                               ways: its device word keeps the raw bit
//                               (5) that IOCTL AX=4401h sets, which DOSBox
//                               drops, and each low byte so set is logged;
//                               with 1, a read of the console whose bytes
//                               hold a Ctrl-C (a 3 not after a 0) calls
//                               int 23h, as MS-DOS's line input does (at
//                               the key there, at the read's end here)
//   DOSTOOL RAW 1               sets (1) or clears (0) the raw bit of
//                               standard input's device word
//   DOSTOOL DEVICE FILE         writes to FILE standard input's device word
//                               and what MSDOS has logged, in hex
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
//                               keys-left blink-bit" (keys-left: those
//                               in the BIOS buffer and those a resident
//                               feeder has not typed yet), then per row its
//                               characters and, after a blank, attributes,
//                               each byte as two hex digits
#include <cstddef>
#include <cstdint>

#include "dos/interrupts.h"
#include "dos/memory_functions.h"

using namespace distancia::dos;

// The resident feeder of FEED: what it has to type, put into the BIOS
// buffer by feed_keys through its entries feeder_tick (int 1Ch) and
// feeder_read (int 16h).  A key of
// scan code FFh, which no keyboard gives, is a pause of as many ticks as
// its low byte says.
struct key_feed {
    static constexpr std::uint16_t capacity = 2048;
    static constexpr std::uint16_t pause = 0xff00;
    char signature[8];  // feeder_mark once resident
    std::uint16_t count;
    std::uint16_t next;
    std::uint16_t ticks_to_wait;
    std::uint16_t keys[capacity];
};

extern "C" {
// Kept in the resident part, with the stack that the entries switch to:
// an interrupt comes on whatever stack was in use, which the compiler's
// code (addressing the stack through DS as well) cannot use.
[[gnu::used]] key_feed feeder;
[[gnu::used]] std::uint32_t feeder_tick_chain;  // the int 1Ch handler before it
[[gnu::used]] std::uint32_t feeder_read_chain;  // the int 16h handler before it
[[gnu::used]] std::uint8_t feeder_busy;         // on its stack: a tick in a read passes by
[[gnu::used]] std::uint16_t feeder_saved_ss;
[[gnu::used]] std::uint32_t feeder_saved_esp;
[[gnu::used]] char feeder_stack[512];
void feeder_tick();
void feeder_read();

// The keys that fit, up to the next pause; a pause ends after its ticks.
void feed_keys(bool tick) {
    if (feeder.ticks_to_wait != 0) {
        if (tick) --feeder.ticks_to_wait;
        return;
    }
    while (feeder.next != feeder.count) {
        const std::uint16_t key = feeder.keys[feeder.next];
        if ((key & 0xff00) == key_feed::pause) {
            feeder.ticks_to_wait = key & 0xff;
            ++feeder.next;
            return;
        }
        if (!put_key(key)) return;
        ++feeder.next;
    }
}
[[gnu::used]] void feed_keys_on_tick() { feed_keys(true); }
[[gnu::used]] void feed_keys_on_read() { feed_keys(false); }
}  // extern "C"

// The entries: all registers kept, the feeder run on its own stack with
// DS, ES and SS its segment, unless it is running already, then the
// handler before it.  Of int 16h, only the reads and checks of a key
// (AH=00h, 01h, 10h, 11h) refill: put_key's AH=05h comes back here.
asm(R"(
    .macro feeder_entry chain, feed
    cli
    cmpb $0, %cs:feeder_busy
    jne 1f
    movb $1, %cs:feeder_busy
    pushal
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    movw %ss, %cs:feeder_saved_ss
    movl %esp, %cs:feeder_saved_esp
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movl $feeder_stack + 512, %esp
    cld
    calll \feed
    movw %cs:feeder_saved_ss, %ss
    movl %cs:feeder_saved_esp, %esp
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    movb $0, %cs:feeder_busy
1:
    ljmpw *%cs:\chain
    .endm

    .section .text.feeder_tick, "ax", @progbits
    .globl feeder_tick
feeder_tick:
    feeder_entry feeder_tick_chain, feed_keys_on_tick

    .section .text.feeder_read, "ax", @progbits
    .globl feeder_read
feeder_read:
    cmpb $0x00, %ah
    je 2f
    cmpb $0x01, %ah
    je 2f
    cmpb $0x10, %ah
    je 2f
    cmpb $0x11, %ah
    je 2f
    ljmpw *%cs:feeder_read_chain
2:
    feeder_entry feeder_read_chain, feed_keys_on_read
)");

// The resident console of MSDOS, in console_spy, its entry from int 21h.
extern "C" {
[[gnu::used]] char spy_signature[8];    // spy_mark once resident
[[gnu::used]] std::uint32_t spy_chain;  // the int 21h handler before it
[[gnu::used]] std::uint8_t spy_raw;     // 0 or 20h: the console's raw bit
[[gnu::used]] std::uint8_t spy_calls_ctrl_c;
[[gnu::used]] std::uint16_t spy_log_count;
[[gnu::used]] std::uint8_t spy_log[16];
void console_spy();
}

// Every call but these three goes on to DOS untouched.  Those go to DOS
// through a far call that sets up the frame of an interrupt, and come back
// with DOS's carry flag (lret $2 drops the caller's flags).
asm(R"(
    .section .text.console_spy, "ax", @progbits
    .globl console_spy
console_spy:
    cmpw $0x4400, %ax
    je 10f
    cmpw $0x4401, %ax
    je 20f
    cmpb $0x3f, %ah
    je 30f
    ljmpw *%cs:spy_chain

# AX=4400h: a console's input gets the raw bit kept.
10:
    pushfw
    lcallw *%cs:spy_chain
    jc 11f
    testb $0x80, %dl
    jz 11f
    testb $0x01, %dl
    jz 11f
    orb %cs:spy_raw, %dl
    clc
11:
    lretw $2

# AX=4401h on a console's input: the raw bit kept, the byte logged.
20:
    pushw %ax
    pushw %bx
    pushw %dx
    movw $0x4400, %ax
    pushfw
    lcallw *%cs:spy_chain
    movw %dx, %ax
    popw %dx
    jc 21f
    testb $0x80, %al
    jz 21f
    testb $0x01, %al
    jz 21f
    movb %dl, %al
    andb $0x20, %al
    movb %al, %cs:spy_raw
    movw %cs:spy_log_count, %bx
    cmpw $16, %bx
    jae 21f
    movb %dl, %cs:spy_log(%bx)
    incw %cs:spy_log_count
21:
    popw %bx
    popw %ax
    ljmpw *%cs:spy_chain

# AH=3Fh on a console's input: int 23h for a Ctrl-C among the bytes read.
30:
    pushfw
    lcallw *%cs:spy_chain
    jc 39f
    cmpb $0, %cs:spy_calls_ctrl_c
    je 38f
    pushw %ax
    pushw %cx
    pushw %dx
    pushw %si
    movw %ax, %cx
    movw %dx, %si
    movw $0x4400, %ax
    pushfw
    lcallw *%cs:spy_chain
    jc 37f
    testb $0x80, %dl
    jz 37f
    testb $0x01, %dl
    jz 37f
    cld
    movb $1, %ah
31:
    jcxz 37f
    lodsb
    cmpb $3, %al
    jne 32f
    testb %ah, %ah
    jz 32f
    popw %si
    popw %dx
    popw %cx
    popw %ax
    int $0x23
    jmp 38f
32:
    movb %al, %ah
    decw %cx
    jmp 31b
37:
    popw %si
    popw %dx
    popw %cx
    popw %ax
38:
    clc
39:
    lretw $2
)");

constexpr char feeder_mark[] = "FEEDKEYS";
constexpr char spy_mark[] = "MSDOSCON";

// The segment of a resident copy of this tool whose handler `entry`
// interrupt `number` leads to, with the 8 bytes of `mark` at `where` (the
// same offset in every copy), or 0 when there is none.
std::uint16_t resident(std::uint8_t number, const void* entry, const char* where, const char* mark) {
    const std::uint32_t vector = interrupt_vector(number);
    const auto segment = static_cast<std::uint16_t>(vector >> 16);
    if (static_cast<std::uint16_t>(vector) != offset_of(entry)) return 0;
    for (std::uint16_t i = 0; i < 8; ++i) {
        if (far_byte(segment, static_cast<std::uint16_t>(offset_of(where) + i)) != mark[i]) return 0;
    }
    return segment;
}
std::uint16_t resident_spy() {
    return resident(0x21, reinterpret_cast<const void*>(&console_spy), spy_signature, spy_mark);
}
std::uint16_t resident_feeder() {
    return resident(0x1c, reinterpret_cast<const void*>(&feeder_tick), feeder.signature, feeder_mark);
}

// From com.ld: the end of what a resident feeder or console keeps.
extern "C" char __bss_end[];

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

// MSDOS: this program made the resident console.
[[noreturn]] void stay_as_console(bool calls_ctrl_c) {
    copy_bytes(spy_signature, spy_mark, sizeof spy_signature);
    spy_calls_ctrl_c = calls_ctrl_c ? 1 : 0;
    spy_raw = static_cast<std::uint8_t>(device_information(0) & is_raw);
    spy_chain = interrupt_vector(0x21);
    set_interrupt_vector(0x21, offset_of(reinterpret_cast<const void*>(&console_spy)));
    stay_resident(static_cast<std::uint16_t>((offset_of(__bss_end) + 15) >> 4));
}

// DEVICE: the word, then the log of a resident console.
void write_device_word(const char* name) {
    dump_file out(name);
    const std::uint16_t info = device_information(0);
    out.hex_byte(static_cast<std::uint8_t>(info >> 8));
    out.hex_byte(static_cast<std::uint8_t>(info));
    if (const std::uint16_t segment = resident_spy()) {
        const unsigned count = far_word(segment, offset_of(&spy_log_count));
        for (unsigned i = 0; i < count; ++i) {
            out.put(' ');
            out.hex_byte(far_byte(segment, static_cast<std::uint16_t>(offset_of(&spy_log[i]))));
        }
    }
    out.line_end();
}

// The keys a resident feeder has not typed yet, pauses not counted.
unsigned keys_not_fed() {
    const std::uint16_t segment = resident_feeder();
    if (segment == 0) return 0;
    const unsigned count = far_word(segment, offset_of(&feeder.count));
    unsigned left = 0;
    for (unsigned i = far_word(segment, offset_of(&feeder.next)); i < count; ++i) {
        const std::uint16_t key = far_word(segment, static_cast<std::uint16_t>(offset_of(&feeder.keys[i])));
        if ((key & 0xff00) != key_feed::pause) ++left;
    }
    return left;
}

// Reads FILE's keys into `feeder`; false when it cannot be read or holds
// more than the feeder takes.
bool read_keys(const char* name) {
    const int handle = open_file(name);
    if (handle < 0) return false;
    char text[1024];
    char word[8];
    std::size_t length = 0;
    feeder.count = 0;
    bool fits = true;
    const auto take_word = [&] {
        if (length == 0) return;
        word[length] = 0;
        length = 0;
        if (feeder.count == key_feed::capacity) {
            fits = false;
            return;
        }
        feeder.keys[feeder.count++] =
            word[0] == 'W' ? static_cast<std::uint16_t>(key_feed::pause | decimal(word + 1)) : hex(word);
    };
    for (;;) {
        const int n = read_handle(static_cast<std::uint16_t>(handle), text, sizeof text);
        if (n <= 0) break;
        for (int i = 0; i < n; ++i) {
            const char c = text[i];
            if (c == ' ' || c == '\r' || c == '\n') {
                take_word();
            } else if (length < sizeof word - 1) {
                word[length++] = c;
            }
        }
    }
    take_word();
    close_handle(static_cast<std::uint16_t>(handle));
    return fits;
}

// FEED: the BIOS buffer emptied, then the keys handed to the resident
// feeder, or this program made it.
bool feed(const char* name) {
    if (!read_keys(name)) return false;
    feeder.next = 0;
    feeder.ticks_to_wait = 0;
    copy_bytes(feeder.signature, feeder_mark, sizeof feeder.signature);
    asm volatile("cli" ::
                     : "memory");
    set_far_word(bios_data, keyboard_head, far_word(bios_data, keyboard_tail));
    if (const std::uint16_t segment = resident_feeder()) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&feeder);
        for (std::uint16_t i = 0; i < sizeof feeder; ++i) {
            set_far_byte(segment, static_cast<std::uint16_t>(offset_of(&feeder) + i), bytes[i]);
        }
        asm volatile("sti" ::
                         : "memory");
        return true;
    }
    feeder_tick_chain = interrupt_vector(0x1c);
    feeder_read_chain = interrupt_vector(0x16);
    set_interrupt_vector(0x1c, offset_of(reinterpret_cast<const void*>(&feeder_tick)));
    set_interrupt_vector(0x16, offset_of(reinterpret_cast<const void*>(&feeder_read)));
    asm volatile("sti" ::
                     : "memory");
    stay_resident(static_cast<std::uint16_t>((offset_of(__bss_end) + 15) >> 4));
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
    const unsigned keys_left =
        (tail + (buffer_end - buffer_start) - head) % (buffer_end - buffer_start) / 2 + keys_not_fed();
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
    } else if (same(command, "FEED")) {
        const char* name = args.word();
        if (name == nullptr) return 2;
        if (!feed(name)) return 1;
    } else if (same(command, "RAW")) {
        const char* on = args.word();
        if (on == nullptr) return 2;
        const std::uint16_t info = device_information(0);
        set_device_information(0, static_cast<std::uint16_t>(hex(on) != 0 ? info | is_raw : info & ~is_raw));
    } else if (same(command, "MSDOS")) {
        const char* calls_ctrl_c = args.word();
        if (calls_ctrl_c == nullptr || resident_spy() != 0) return 2;
        stay_as_console(hex(calls_ctrl_c) != 0);
    } else if (same(command, "DEVICE")) {
        const char* name = args.word();
        if (name == nullptr) return 2;
        write_device_word(name);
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
