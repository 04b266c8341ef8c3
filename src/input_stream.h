// The standard input stream of the dialogue: the bytes of a source read as
// text, a buffer at a time, with the state that the reads of a run share.
#pragma once

#include <array>
#include <cstddef>

#include "byte_stream.h"

namespace distancia {

// Standard input seen as a text stream: a buffer of up to 512 characters,
// refilled by one call to the source whenever it is empty and a character
// is needed, and never before.  Carriage returns are removed wherever they
// stand; the character 26 (Ctrl-Z) ends the input: what precedes it is
// delivered and nothing after it ever is.  Once the source has reported the
// end, it is not asked again.
class input_stream {
public:
    static constexpr unsigned eofbit = 1;
    static constexpr unsigned failbit = 2;
    static constexpr std::size_t buffer_size = 512;
    static constexpr int end_of_input = -1;

    input_stream(byte_source& source, flushable& tie) : source_(source), tie_(tie) {}

    // 0 while good; otherwise failbit, with eofbit when the end was met.
    // Never reset.
    unsigned state() const { return state_; }
    bool good() const { return state_ == 0; }
    // A read failed where it met the end of input: failbit and eofbit.
    void fail_at_end() { state_ |= failbit | eofbit; }
    // A read failed at a character that it could not take, which stays
    // in the buffer: failbit alone.
    void fail_at_character() { state_ |= failbit; }

    void flush_tie() { tie_.flush(); }

    // The next character (0 to 255) without taking it, refilling the buffer
    // first when it is empty; end_of_input when there is none.
    int peek() {
        if (next_ == end_ && !refill()) return end_of_input;
        return static_cast<unsigned char>(*next_);
    }

    // The characters in the buffer that no read has taken yet; consume(n)
    // takes the first n of them.
    const char* buffered_begin() const { return next_; }
    const char* buffered_end() const { return end_; }
    void consume(std::size_t n) { next_ += n; }

    // True when the bytes of the last refill, as the source gave them, did
    // not end with a line feed.  From a terminal the typed line then goes
    // on: it did not fit the buffer (its rest is still in the terminal's
    // line input), or it is still being typed (at a terminal without line
    // input); or Ctrl-D ended it there, which the console can tell.  The
    // raw bytes decide, before the translation: a Ctrl-Z ends what the
    // stream delivers, not the typed line.  A refill that met the end of
    // input ended no line.
    bool last_refill_ended_inside_line() const { return ended_inside_line_; }

private:
    // Fills the empty buffer with at least one character; false at the end.
    bool refill();

    byte_source& source_;
    flushable& tie_;
    std::array<char, buffer_size> buffer_{};
    const char* next_ = buffer_.data();
    const char* end_ = buffer_.data();
    bool ended_ = false;  // the source reported the end, or Ctrl-Z came
    bool ended_inside_line_ = false;
    unsigned state_ = 0;
};

}  // namespace distancia
