// The bytes that a terminal sends for one key, and those it sends of its
// own accord (reports, strings), as getch decodes them.  Portable: the
// console services hand it a source of bytes with a timeout.
//
// Forms read whole (ECMA-48 and the usual terminal extensions):
//   ESC [ params intermediates final   CSI: parameters 0x30-0x3f, then
//                                      intermediates 0x20-0x2f, then a final
//                                      byte 0x40-0x7e, of any length (cursor
//                                      keys, F5 and up, ...)           key 0
//   ESC [ [ letter                     the Linux console's F1 to F5    key 0
//   ESC O [params] final               SS3 (F1 to F4, keypad; a
//                                      modifier as in ESC O 2 P)       key 0
//   ESC ESC form                       Alt with a key that sends one   key 0
//   ESC x                              Alt with a key (x a character,
//                                      of several bytes in UTF-8)      key 0
//   ESC                                Escape alone: nothing follows
//                                      within sequence_timeout_ms      key 27
//   ESC [ M b x y                      an X10 mouse report             none
//   ESC [ < params M, ESC [ < params m an SGR mouse report             none
//   ESC [ I, ESC [ O                   focus in, focus out             none
//   ESC ] ..., ESC P ..., ESC _ ...,   OSC, DCS, APC, PM and SOS
//   ESC ^ ..., ESC X ...               strings, up to BEL or ESC \, of
//                                      any length                      none
// A byte that breaks a form ends it, consumed; when it begins a form of its
// own (an Escape, a UTF-8 lead byte), that form is read too, and gives no
// key of its own.  Every byte of a form must come within
// sequence_timeout_ms of the one before; a form cut short by silence ends
// there.
//
// UTF-8, decoded strictly: a lead byte and the continuation bytes its form
// needs give the character's code point when that is below 256, and 0 for
// any other character and for any malformed form (overlong, a surrogate,
// past U+10FFFF, cut short): never another character's code.  A byte from
// 0x80 up that no continuation byte follows keeps its value, as a
// single-byte character set (Latin-1) sends it.
#pragma once

namespace distancia {

// Where the decoder takes the bytes of a key from.
class key_byte_source {
public:
    // The next byte (0 to 255), waiting at most timeout_ms (for ever when
    // negative); -1 when none came in time, or the input has ended.
    virtual int next_byte(int timeout_ms) = 0;

protected:
    ~key_byte_source() = default;
};

// How long the bytes of one form may be apart.  A terminal sends a key's
// bytes in one write; a person cannot type Escape and the next key this fast.
inline constexpr int sequence_timeout_ms = 50;

// What a form gives that is no key: the wait goes on.
inline constexpr int no_key = -1;

// After an Escape: reads the rest of the form it begins (see the top of
// this file).  Returns 27 for Escape alone, 0 for a key's sequence, no_key
// for a report or a string.
int decode_escape(key_byte_source& source);

// After a byte `lead` from 0x80 up: reads the rest of its UTF-8 form, if
// any.  Returns the key's code, 0 to 255.
int decode_utf8(key_byte_source& source, int lead);

// One key: waits as long as it takes for the first byte, skips reports and
// strings, and returns the key's code, 0 to 255.  0 when the input ends.
int read_key(key_byte_source& source);

}  // namespace distancia
