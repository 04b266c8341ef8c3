// The key decoder on bytes as a terminal sends them, with the pauses
// between them, against the forms that key_decoder.h lists; and strict
// UTF-8 against an independent encoder, over every form of 2 to 4 bytes.
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace distancia {
namespace {

// A pause longer than sequence_timeout_ms, written into a fake's bytes.
constexpr char pause = '\x01';

// Bytes as a terminal sends them.  A pause makes the waiting read before it
// time out; the end of the bytes is the end of the input.  (The byte 1,
// Ctrl-A, stands for the pause: no form uses it.)
class fake_terminal final : public key_byte_source {
public:
    explicit fake_terminal(std::string bytes) : bytes_(std::move(bytes)) {}

    int next_byte(int timeout_ms) override {
        while (at_ < bytes_.size() && bytes_[at_] == pause) {
            ++at_;
            if (timeout_ms >= 0) return -1;  // a read waiting for ever sees no pause
        }
        if (at_ == bytes_.size()) return -1;
        return static_cast<unsigned char>(bytes_[at_++]);
    }

    // What no read has taken, pauses left out.
    std::string left() const {
        std::string rest;
        for (std::size_t i = at_; i < bytes_.size(); ++i) {
            if (bytes_[i] != pause) rest += bytes_[i];
        }
        return rest;
    }

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

// One key from the bytes, and what of them stays for whoever reads next.
struct key_case {
    std::string bytes;
    int key;
    std::string left;
    const char* why;
};

template <std::size_t n>
void expect_keys(const key_case (&cases)[n]) {
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.why);
        fake_terminal terminal(c.bytes);
        EXPECT_EQ(read_key(terminal), c.key);
        EXPECT_EQ(terminal.left(), c.left);
    }
}

TEST(KeyDecoder, KeysReportsAndStrings) {
    const std::string csi_200 = "\x1b[" + std::string(199, '1') + "A";
    const key_case cases[] = {
        {"a", 'a', "", "a letter"},
        {"ab", 'a', "b", "one key at a time: type-ahead stays"},
        {"\x1b", 27, "", "Escape, then the end"},
        {std::string("\x1b") + pause + "a", 27, "a", "Escape, then a pause: a key typed after it stays"},
        {"\x1b[A", 0, "", "cursor up"},
        {"\x1b[15~", 0, "", "F5"},
        {"\x1b[1;5A", 0, "", "Ctrl-Up: parameters with a separator"},
        {"\x1b[1 P", 0, "", "an intermediate byte before the final one"},
        {csi_200 + "z", 0, "z", "a CSI of 200 bytes is read to its final byte, however long"},
        {std::string("\x1b[12") + pause + "3A", 0, "3A", "a CSI cut short by a pause ends there"},
        {"\x1b[[A", 0, "", "the Linux console's F1"},
        {"\x1bOP", 0, "", "SS3: F1"},
        {"\x1bO1;2P", 0, "", "SS3 with a modifier"},
        {"\x1b\x1b[A", 0, "", "Alt-Up as rxvt sends it"},
        {"\x1b\x1b", 0, "", "Alt-Escape"},
        {"\x1bx", 0, "", "Alt-x"},
        {"\x1b\xc3\xa9z", 0, "z", "Alt with a character of two bytes: both taken"},
        {"\x1b[M !!z", 'z', "", "an X10 mouse report is no key"},
        {"\x1b[M\xff\xff\xffz", 'z', "", "with coordinates past 223"},
        {"\x1b[<0;12;7Mz", 'z', "", "an SGR mouse press"},
        {"\x1b[<0;12;7mz", 'z', "", "an SGR mouse release"},
        {"\x1b[<1;2Az", 0, "z", "'<' with another final byte is a key"},
        {"\x1b[Iz", 'z', "", "focus in"},
        {"\x1b[Oz", 'z', "", "focus out"},
        {"\x1b]11;rgb:0000/0000/0000\x1b\\z", 'z', "", "an OSC colour reply, ended by ESC \\"},
        {"\x1b]0;title\x07z", 'z', "", "an OSC string ended by BEL"},
        {"\x1bP1$r0m\x1b\\z", 'z', "", "DCS"},
        {"\x1b_Gi=1;OK\x1b\\z", 'z', "", "APC"},
        {"\x1b^private\x07z", 'z', "", "PM"},
        {"\x1bXstart\x1b\\z", 'z', "", "SOS"},
        {"\x1b]" + std::string(5000, 'x') + "\x07z", 'z', "", "a string has no length limit"},
        {"\x1b]a\x1b"
         "b\x1b\\z",
         'z', "", "a lone ESC inside a string does not end it"},
        {"\x1b]a\x1b\x1b\\z", 'z', "", "nor does one right before the terminator"},
        {std::string("\x1b]abc") + pause + "z", 'z', "", "a string cut short by a pause ends there"},
        {"\x1bX", 0, "", "ESC X with nothing after it is Alt-Shift-X"},
        {std::string("\x1b]") + pause + "z", 0, "z", "and ESC ] then a pause is Alt-]"},
        {"\x1b[I\x1b[M !!\x1b]1\x07\x1b[Az", 0, "z", "reports and strings in a row, then a key"},
        {"\x1b[I", 0, "", "a report, then the end of the input: 0"},
        {"\x1b[1\x1b[Az", 0, "z", "a CSI broken by an Escape: the form it begins is read too"},
        {"\x1bO\x1b[Az", 0, "z", "SS3 broken so"},
        {"\x1b\x1b\x1b[Az", 0, "z", "Alt-Escape, then a form"},
        {"\x1b[1\xc3\xa9z", 0, "z", "a CSI broken by a character of two bytes: both read"},
        {"\x1b[1\x1b[1\x1b[1\x1b[Az", 0, "z", "breakers in a row"},
    };
    expect_keys(cases);
}

TEST(KeyDecoder, Utf8EdgeForms) {
    const key_case cases[] = {
        {"\xc3\xa9", 0xe9, "", "e acute: its code point"},
        {"\xc3\xbf", 0xff, "", "the last code point below 256"},
        {"\xc4\x80", 0, "", "the first one from 256 up gives 0"},
        {"\xe2\x82\xac", 0, "", "the euro sign: 0"},
        {"\xf0\x9f\x98\x80z", 0, "z", "four bytes, taken whole"},
        {"\xc0\x80z", 0, "z", "an overlong NUL: 0, never 192, both taken"},
        {"\xc1\xbf", 0, "", "an overlong DEL"},
        {"\xe0\x81\x81", 0, "", "an overlong A: 0, never 65"},
        {"\xe0\x9f\xbf", 0, "", "the last overlong form of three bytes"},
        {"\xe0\xa0\x80", 0, "", "the first valid one"},
        {"\xf0\x8f\xbf\xbf", 0, "", "an overlong form of four bytes"},
        {"\xed\xa0\x80", 0, "", "a surrogate"},
        {"\xf4\x90\x80\x80", 0, "", "past U+10FFFF"},
        {"\xf7\xbf\xbf\xbfz", 0, "z", "the last lead byte of four"},
        {std::string("\xe2\x82") + pause + "z", 0, "z", "cut short by a pause: 0, and the next key stays"},
        {"\xe2\x82z", 0, "", "broken by a byte that continues nothing: 0, that byte taken"},
        {"\xe2\x82\x1b[Az", 0, "z", "broken by an Escape: the form it begins is read too"},
        {"\xc3\x1b[Az", 0xc3, "z", "a Latin-1 byte, then a form: read too"},
        {"\xc3\xc3\xa9z", 0xc3, "z", "a Latin-1 byte, then a character of two bytes"},
        {"\x80", 0x80, "", "a lone continuation byte keeps its value"},
        {"\xa9", 0xa9, "", "so does a lone copyright sign in Latin-1"},
        {"\xc0", 0xc0, "", "a lead byte that nothing follows, as Latin-1 sends A grave"},
        {std::string("\xe9") + pause + "z", 0xe9, "z", "e acute in Latin-1, then a pause"},
        {"\xf8\x80", 0xf8, "\x80", "0xf8 begins no form"},
        {"\xff\xff", 0xff, "\xff", "nor does 0xff: one byte, one key"},
    };
    expect_keys(cases);
}

// The shortest UTF-8 form of a code point: the reference, written from the
// encoding's definition and independent of the decoder's checks.
std::string encode_utf8(unsigned code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
    return out;
}

// Every lead byte from 0xc0 to 0xf7 with every run of continuation bytes
// its length needs: valid exactly when the bytes are the shortest form of a
// code point up to U+10FFFF that is no surrogate.
TEST(KeyDecoder, EveryFormOfTwoToFourBytes) {
    long mismatches = 0;
    std::string bytes;
    for (unsigned lead = 0xc0; lead <= 0xf7; ++lead) {
        const int length = lead < 0xe0 ? 2 : lead < 0xf0 ? 3
                                                         : 4;
        const unsigned combinations = 1u << (6 * (length - 1));
        for (unsigned tail = 0; tail < combinations; ++tail) {
            bytes.assign(1, static_cast<char>(lead));
            unsigned code = lead & (0x7fu >> length);
            for (int i = length - 2; i >= 0; --i) {
                const unsigned bits = (tail >> (6 * i)) & 0x3f;
                bytes += static_cast<char>(0x80 | bits);
                code = (code << 6) | bits;
            }
            const bool valid = code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff) && encode_utf8(code) == bytes;
            const int expected = valid && code <= 0xff ? static_cast<int>(code) : 0;
            fake_terminal terminal(bytes + "z");
            if (read_key(terminal) != expected || terminal.left() != "z") {
                if (++mismatches <= 5) ADD_FAILURE() << "lead " << lead << ", tail " << tail;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace distancia
