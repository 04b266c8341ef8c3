// Standard input on a POSIX system (Linux), and the rest of a typed line.
//
// The answers are read with the terminal's settings as found.  In line
// input a read takes one whole typed line, which standard_input hands on in
// parts as large as the reader asks for (typed_line, below).  Without line
// input (ICANON off, left so by another program) a read waits for the first
// byte alone and takes no more than FIONREAD says are there, so neither
// VMIN nor VTIME decides when an answer arrives; and without ICRNL too (stty
// raw) a carriage return is taken as the line end that Enter means.  Such
// a terminal has no end-of-file character: a read that finds nothing yet
// waits again, and only a hang-up ends the input.  Every read waits through
// interruptions by signals and on a descriptor that another program left
// non-blocking (descriptor.h).
#include <algorithm>
#include <array>
#include <chrono>

#include <termios.h>
#include <unistd.h>

#include "console/console.h"
#include "console/posix/descriptor.h"

namespace distancia {

namespace {

using posix::read_retrying;

// A typed line, as a terminal with line input gives it: read whole, so
// that its end is known, and handed on in parts as large as the reader
// asks for.  A read only as large as the reader's buffer could not tell a
// line that goes on from one that Ctrl-D ended there: Linux drops Ctrl-D's
// mark along with a read that the line fills exactly, and the next read
// gives the next line.  A read never goes past the end of a line, and
// Linux's line input holds at most 4095 characters and the line's end, so
// one read of 4096 bytes takes a whole line.
class typed_line {
public:
    bool has_rest() const { return next_ != end_; }

    // Hands on what is left of the line, at most `capacity` bytes of it;
    // when nothing is, reads the next line of fd first, waiting for it.  0
    // at the end of input or on an error.
    std::size_t read(int fd, char* buffer, std::size_t capacity) {
        if (!has_rest()) {
            next_ = 0;
            end_ = posix::read_some(fd, bytes_.data(), bytes_.size());
        }
        const std::size_t n = std::min(capacity, end_ - next_);
        std::copy_n(bytes_.data() + next_, n, buffer);
        next_ += n;
        return n;
    }

private:
    std::array<char, 4096> bytes_{};
    std::size_t next_ = 0;
    std::size_t end_ = 0;
};

// The line that standard input's reads hand on: one, as there is one
// standard_input at a time.
typed_line& line_being_read() {
    static typed_line line;
    return line;
}

// Without line input the terminal's MIN and TIME decide what a read waits
// for: nothing at all (MIN 0), or more bytes than one answer has (MIN 5),
// and with TIME 0 poll too waits for MIN bytes.  But a read of one byte
// never waits for more than one, and with MIN 0 poll waits for the first.
// So: the first byte alone (read_first_byte), then no more than are there
// (FIONREAD), which no MIN can hold back.

// Reads the first byte of what a terminal without line input, whose
// settings are `settings`, will give, waiting for it.  False at a hang-up
// or on an error.
bool read_first_byte(int input, const termios& settings, char* byte) {
    const bool read_waits = settings.c_cc[VMIN] > 0;
    // Where the descriptor was left non-blocking no read waits, and poll
    // stands in; but with TIME 0, poll reports input only once MIN bytes
    // are there: above 1, look again every few milliseconds instead.
    posix::read_wait wait;
    if (settings.c_cc[VMIN] > 1 && settings.c_cc[VTIME] == 0) wait.look_again = std::chrono::milliseconds(10);
    for (;;) {
        // With MIN 0 a read returns at once: poll waits first.
        const posix::wait_result waited =
            read_waits ? posix::wait_result::readable : posix::wait_readable(input, posix::no_deadline);
        if (waited == posix::wait_result::failed) return false;
        const ssize_t n = read_retrying(input, byte, 1, wait);
        if (n == 1 || n < 0 || read_waits || waited == posix::wait_result::hung_up) {
            // The byte; or an error or a hang-up, which end the input.  Any
            // other 0 is "nothing yet", not the end.
            return n == 1;
        }
    }
}

// Reads at most `capacity` bytes of a terminal without line input, whose
// settings are `settings`, as they arrive: at least one, waiting for it;
// 0 at a hang-up or on an error.
std::size_t read_without_line_input(int input, const termios& settings, char* buffer, std::size_t capacity) {
    if (!read_first_byte(input, settings, buffer)) return 0;
    const int available = posix::bytes_waiting(input);
    std::size_t n = 1;
    if (capacity > 1 && available > 0) {
        // What is there, and no wait for more: the present as the deadline.
        posix::read_wait no_wait;
        no_wait.deadline = std::chrono::steady_clock::now();
        const ssize_t more =
            read_retrying(input, buffer + 1, std::min(capacity - 1, static_cast<std::size_t>(available)), no_wait);
        n += static_cast<std::size_t>(std::max<ssize_t>(more, 0));
    }
    // Without ICRNL (stty raw, as a crashed program leaves it) Enter comes
    // as a carriage return, which the input stream removes: it is the line
    // end here, or the answers would run together.
    if ((settings.c_iflag & (ICRNL | IGNCR)) == 0) std::replace(buffer, buffer + n, '\r', '\n');
    return n;
}

}  // namespace

standard_input::standard_input() : terminal_(isatty(0) == 1) {}
standard_input::~standard_input() = default;

std::size_t standard_input::read(char* buffer, std::size_t capacity) {
    constexpr int input = 0;
    typed_line& line = line_being_read();
    termios settings{};
    const bool at_terminal = terminal_ && tcgetattr(input, &settings) == 0;
    if (line.has_rest() || (at_terminal && (settings.c_lflag & ICANON) != 0)) return line.read(input, buffer, capacity);
    if (at_terminal) return read_without_line_input(input, settings, buffer, capacity);
    return posix::read_some(input, buffer, capacity);
}

void skip_rest_of_typed_line() {
    constexpr int input = 0;
    termios settings{};
    // In line input a read takes the whole line (typed_line): nothing of it
    // is left in the terminal.
    if (isatty(input) != 1 || tcgetattr(input, &settings) != 0 || (settings.c_lflag & ICANON) != 0) return;
    // Without line input the line is still being typed as the result is
    // written: its rest is taken as it comes, up to and including its end
    // (a line feed, or a carriage return where it arrives as such, as the
    // answers take it), one byte at a time so that nothing after it goes.
    const bool carriage_return_ends_line = (settings.c_iflag & (ICRNL | IGNCR)) == 0;
    for (char byte = 0; read_first_byte(input, settings, &byte);) {
        if (byte == '\n' || (carriage_return_ends_line && byte == '\r')) return;
    }
}

}  // namespace distancia
