// A terminal's settings as found, and the single-key mode of the wait for
// a key: the terminal part of getch, apart from its signals
// (signal_guard.h).
//
// Terminal flags that single-key mode turns off (termios), so that a key
// gives its own code whatever the settings found:
//   ICANON      line input: keys arrive one by one, without Enter
//   ECHO        the key is not shown
//   ISIG        Ctrl-C, Ctrl-\ and Ctrl-Z arrive as the characters 3, 28
//               and 26 instead of raising signals
//   IEXTEN      Ctrl-V and Ctrl-O arrive as characters
//   IXON        Ctrl-S and Ctrl-Q arrive as characters, not flow control
//   ICRNL       Enter arrives as 13, not translated to 10
//   IGNCR       Enter is not thrown away
//   INLCR       Ctrl-J arrives as 10, not translated to 13
//   ISTRIP      bytes keep their eighth bit
//   PARMRK      the byte 0xff arrives alone, not doubled
// with VMIN 1 and VTIME 0: a read returns as soon as one byte is there.
// The settings change with TCSANOW, so keys typed ahead stay queued;
// the descriptor's own flags (O_NONBLOCK) are left as they are found.
// Every change and every restore, a signal handler's too, goes through one
// tcsetattr that is repeated when a signal interrupts it.
#pragma once

#include <termios.h>

namespace distancia::posix {

// The settings of the terminal on fd as they were found, and single-key
// mode made from them.
class terminal_settings {
public:
    // Reads the settings of the terminal on fd (tcgetattr).
    explicit terminal_settings(int fd);

    // False when the settings could not be read: then nothing here may
    // change them.
    bool found() const { return found_; }

    // Sets single-key mode; false when the terminal did not take it.
    bool set_single_key() const;

    // Puts the settings found back.
    void restore() const;

    // Puts the settings found back, unless the terminal is the controlling
    // one and another process group has it: a job killed while stopped in
    // the background would be stopped again by SIGTTOU for trying, and the
    // shell that has the terminal has its own settings.  A terminal that is
    // not the controlling one (tcgetpgrp fails: su, setsid, a harness) has
    // no job control, and nothing stops the restore there.
    // Async-signal-safe, for the signal handlers; errno may change.
    void restore_unless_background() const;

private:
    int fd_;
    termios found_settings_{};
    termios single_key_{};
    bool found_;  // after found_settings_, which its reading fills
};

// Single-key mode for the guard's lifetime: set at its start, and the
// settings found put back at its end.
class single_key_mode {
public:
    explicit single_key_mode(const terminal_settings& terminal)
        : terminal_(terminal), engaged_(terminal.set_single_key()) {}
    ~single_key_mode() { terminal_.restore(); }
    single_key_mode(const single_key_mode&) = delete;
    single_key_mode& operator=(const single_key_mode&) = delete;

    // True when the terminal took single-key mode.
    bool engaged() const { return engaged_; }

private:
    const terminal_settings& terminal_;
    bool engaged_;
};

}  // namespace distancia::posix
