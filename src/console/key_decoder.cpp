#include "console/key_decoder.h"

#include <array>

namespace distancia {

namespace {

constexpr int bell = 7;
constexpr int escape = 27;

bool is_parameter(int byte) { return byte >= 0x30 && byte <= 0x3f; }
bool is_intermediate(int byte) { return byte >= 0x20 && byte <= 0x2f; }
bool is_final(int byte) { return byte >= 0x40 && byte <= 0x7e; }
bool is_continuation(int byte) { return byte >= 0x80 && byte <= 0xbf; }

// What a form gives, and the byte that broke it, if one did (-1 if none):
// consumed, and when it begins a form of its own, that form is read too.
struct decoded {
    int key = 0;
    int breaker = -1;
};

// The next byte of a form that has begun.
int next_in_form(key_byte_source& source) { return source.next_byte(sequence_timeout_ms); }

// The breaker of a control sequence whose last byte read is `byte`: none
// when it is the final byte, or when the sequence was cut short.
int breaker_of(int byte) { return is_final(byte) ? -1 : byte; }

// Reads a control sequence on from `byte`, its first byte after the
// introducer: parameters, then intermediates.  Returns the byte after
// them, consumed: the final byte, a byte that broke the form, or -1 when
// the form was cut short.
int skip_to_final_byte(key_byte_source& source, int byte) {
    while (is_parameter(byte)) byte = next_in_form(source);
    while (is_intermediate(byte)) byte = next_in_form(source);
    return byte;
}

// The rest of a form that began with ESC [.
decoded decode_control_sequence(key_byte_source& source) {
    const int first = next_in_form(source);
    switch (first) {
    case '[':  // the Linux console's F1 to F5: a letter follows
        return {0, breaker_of(next_in_form(source))};
    case 'M':  // X10 mouse: the button, the column and the row, any byte each
        for (int i = 0; i < 3 && next_in_form(source) >= 0; ++i) {
        }
        return {no_key};
    case 'I':
    case 'O':
        return {no_key};  // focus in, focus out
    case '<': {           // SGR mouse; '<' is a parameter byte itself
        const int final = skip_to_final_byte(source, first);
        if (final == 'M' || final == 'm') return {no_key};
        return {0, breaker_of(final)};
    }
    default:
        return {0, breaker_of(skip_to_final_byte(source, first))};
    }
}

// The body of a string (OSC, DCS, APC, PM, SOS) up to its terminator, BEL
// or ESC \.  An introducer that nothing follows is Alt with that key: ESC X
// is also what Alt-Shift-X sends.
int skip_string(key_byte_source& source) {
    int byte = next_in_form(source);
    if (byte < 0) return 0;
    while (byte >= 0 && byte != bell) {
        if (byte == escape) {
            byte = next_in_form(source);
            if (byte == '\\') break;
            continue;  // the byte after a lone ESC is looked at afresh
        }
        byte = next_in_form(source);
    }
    return no_key;
}

decoded decode_utf8_form(key_byte_source& source, int lead);

// The rest of a form whose byte after ESC is `introducer`.
decoded decode_form(key_byte_source& source, int introducer) {
    switch (introducer) {
    case '[':
        return decode_control_sequence(source);
    case 'O':
        return {0, breaker_of(skip_to_final_byte(source, next_in_form(source)))};
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X':
        return {skip_string(source)};
    default:
        // Alt with a key; with a character of several bytes, all of them.
        if (introducer >= 0x80) return {0, decode_utf8_form(source, introducer).breaker};
        return {0};
    }
}

// The rest of a form that began with ESC.
decoded decode_escape_form(key_byte_source& source) {
    const int introducer = next_in_form(source);
    if (introducer < 0) return {escape};
    if (introducer != escape) return decode_form(source, introducer);
    // Alt with a key that sends a form itself (rxvt: ESC ESC [ A), or
    // Alt-Escape, perhaps with a form after it.
    const int next = next_in_form(source);
    if (next < 0 || next == escape) return {0, next};
    return {0, decode_form(source, next).breaker};
}

// The rest of the UTF-8 form that `lead` (from 0x80 up) begins, if any.
decoded decode_utf8_form(key_byte_source& source, int lead) {
    // 0xc0 to 0xf7 begin a form of 2, 3 or 4 bytes, valid or not; the rest
    // begin none.
    if (lead < 0xc0 || lead > 0xf7) return {lead};
    const int length = lead < 0xe0 ? 2 : lead < 0xf0 ? 3
                                                     : 4;
    int byte = next_in_form(source);
    if (!is_continuation(byte)) return {lead, byte};  // a single-byte character set
    int code = ((lead & (0x7f >> length)) << 6) | (byte & 0x3f);
    for (int i = 2; i < length; ++i) {
        byte = next_in_form(source);
        if (!is_continuation(byte)) return {0, byte};  // cut short or broken
        code = (code << 6) | (byte & 0x3f);
    }
    // The smallest code point that needs each length: below it the form
    // is overlong.  Surrogates and code points past U+10FFFF are past 255,
    // so they give 0 as every such character does.
    static constexpr std::array<int, 5> smallest = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[static_cast<std::size_t>(length)]) return {0};
    return {code <= 0xff ? code : 0};
}

// The key of a form, after reading every form that a breaker began: an
// Escape or a UTF-8 lead byte that broke a form is no key of its own, but
// what it begins must not be left behind either.
int finished(key_byte_source& source, decoded form) {
    for (int breaker = form.breaker; breaker == escape || breaker >= 0xc0;) {
        breaker = breaker == escape ? decode_escape_form(source).breaker : decode_utf8_form(source, breaker).breaker;
    }
    return form.key;
}

}  // namespace

int decode_escape(key_byte_source& source) { return finished(source, decode_escape_form(source)); }

int decode_utf8(key_byte_source& source, int lead) { return finished(source, decode_utf8_form(source, lead)); }

int read_key(key_byte_source& source) {
    for (;;) {
        const int first = source.next_byte(-1);
        if (first < 0) return 0;
        const int key = first == escape ? decode_escape(source) : first >= 0x80 ? decode_utf8(source, first)
                                                                                : first;
        if (key != no_key) return key;
    }
}

}  // namespace distancia
