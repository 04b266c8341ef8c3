// The console services of the dialogue: the standard streams as the system
// gives them, clearing the screen and reading one key.  One implementation
// per system, chosen by the build, each with its particulars at its top:
// posix/ (input.cpp, output.cpp, key_wait.cpp), console_windows.cpp,
// console_dos.cpp, console_web.cpp.  The portable parts that several
// share: crlf_writer.h, redirected_key.h, terminal_screen.h, key_decoder.h.
#pragma once

#include <cstddef>
#include <string_view>

#include "byte_stream.h"

namespace distancia {

// Standard input as raw bytes (binary, on a system with text modes): no
// translation of any kind, which is the input stream's business.  A read
// waits for at least one byte, through whatever the system may interrupt a
// read with; only the end of input or an error gives 0.  At a terminal or
// console, a read takes what has been typed as it arrives, never waiting
// for more than is there.
//
// One at a time, for the dialogue's whole run.  Where a console's input
// modes can leave typed answers unusable and no user can mend them, the
// object turns on what the answers need for its lifetime and puts back
// exactly the modes it found at its end, and on every other way out that
// the system lets a program see (console_windows.cpp, console_dos.cpp).
// A POSIX terminal's settings are taken as found.
class standard_input final : public byte_source {
public:
    standard_input();
    ~standard_input();  // NOLINT(performance-trivially-destructible): not on every system
    standard_input(const standard_input&) = delete;
    standard_input& operator=(const standard_input&) = delete;

    std::size_t read(char* buffer, std::size_t capacity) override;

private:
    bool terminal_;  // standard input is a terminal or console, found once
};

// Standard output as the system's text files have it: each "\n" is the
// system's line end (CR LF on Windows and DOS, crlf_writer.h).  Every byte
// of a write reaches it, retried as needed.  One at a time, for the whole
// run: at a console whose output modes would garble the dialogue, the
// object turns on what it needs for its lifetime and puts back what it
// found, as standard_input does for the input modes (console_windows.cpp).
class standard_output final : public byte_sink {
public:
    standard_output();
    ~standard_output();  // NOLINT(performance-trivially-destructible): not on every system
    standard_output(const standard_output&) = delete;
    standard_output& operator=(const standard_output&) = delete;

    void write(std::string_view text) override;
    // True when standard output is a terminal (a console), where every
    // write must be on screen at once.
    static bool is_terminal();
};

// Clears the whole screen to blanks and puts the cursor in the top-left
// corner.  The blanks keep the colours the screen has.  Works on the
// terminal or console itself, never through a redirected standard output,
// which receives no byte; which terminal that is, and what the colours
// are, each system says.  Does nothing when there is none, or when TERM is
// "dumb" where a terminal takes control sequences (terminal_screen.h).
void clrscr();

// At a terminal or console, discards the rest of the typed line whose
// start the input stream's last refill took, up to and including the
// line's end, so that it does not serve as the key: for when the stream
// reports last_refill_ended_inside_line().  What line input still holds of
// a line that did not fit the buffer is taken without waiting, nothing when
// Ctrl-D ended the line; at a POSIX terminal without line input, where the
// line is still being typed, its rest is waited for up to its end.  Takes
// nothing after that line end and never reads the input stream's buffer.
// Does nothing when standard input is not a terminal or console.
void skip_rest_of_typed_line();

// Waits for one key and returns its code, 0 to 255, without echo and
// without waiting for Enter.  Reads the device behind standard input
// directly, never the coordinate reader's buffer:
//  - from a terminal or console: a new key.  A key that delivers no
//    character (cursor and function keys, Alt with a key) gives 0 and is
//    consumed whole; Escape gives 27; Ctrl-C gives 3 and stops nothing.
//    A character gives its code when that is below 256, otherwise 0, and
//    is consumed whole.  Modifiers pressed alone are no key.  The
//    terminal's settings or the console's mode are restored on every way
//    out of the wait that a program can see; each system lists its keys
//    and its ways out (posix/key_wait.cpp and posix/signal_guard.h,
//    console_windows.cpp, console_dos.cpp, console_web.cpp).
//  - otherwise: the next byte of standard input that the reader's buffer
//    has not taken, or 0 at once when the input is exhausted
//    (redirected_key.h).
int getch();

}  // namespace distancia
