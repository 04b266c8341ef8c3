// The console services on a POSIX terminal.
//
// Control sequences written by clrscr (ECMA-48), to /dev/tty:
//   ESC [ H     cursor to row 1, column 1
//   ESC [ 2 J   erase the whole screen to blanks in the current colours;
//               no attribute reset, and the scrollback is kept
//
// Terminal flags that getch turns off while it waits (termios):
//   ICANON      line input: keys arrive one by one, without Enter
//   ECHO        the key is not shown
//   ISIG        Ctrl-C, Ctrl-\ and Ctrl-Z arrive as the characters 3, 28
//               and 26 instead of raising signals
//   IEXTEN      Ctrl-V and Ctrl-O arrive as characters
//   IXON        Ctrl-S and Ctrl-Q arrive as characters, not flow control
//   ICRNL       Enter arrives as 13, not translated to 10
// with VMIN 1 and VTIME 0: a read returns as soon as one byte is there.
// The settings change with TCSANOW, so keys typed ahead stay queued;
// standard input is never made non-blocking.
//
// Key sequences that getch reads whole and reports as 0:
//   ESC [ parameters intermediates final   (cursor keys, F5 and up, ...)
//   ESC O x                                (F1 to F4, keypad)
//   ESC x                                  (Alt with a key)
// The bytes of a sequence arrive together; an Escape with nothing after it
// within 50 ms is the Escape key itself.
#include "console/console.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace distancia {

namespace {

constexpr int sequence_timeout_ms = 50;

// Reads at most `capacity` bytes of fd, retried when a signal interrupts;
// 0 at the end of input or on an error.
std::size_t read_some(int fd, char* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, capacity);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return 0;
    }
}

// Writes all of `text` to fd, retried when a signal interrupts; gives up
// silently on an error.
void write_fully(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Puts a terminal in single-key mode for the guard's lifetime and restores
// its settings on every way out: the guard's end, a terminating signal
// (SIGTERM, SIGHUP, SIGINT, SIGQUIT: restore, then end by the same signal),
// and a stop (SIGTSTP: restore, then stop; SIGCONT takes single-key mode
// back).  Signals that were ignored stay ignored.  One guard at a time.
class raw_mode {
public:
    explicit raw_mode(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &saved_) != 0) return;
        raw_ = saved_;
        raw_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        raw_.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
        raw_.c_cc[VMIN] = 1;
        raw_.c_cc[VTIME] = 0;
        active_.store(this);
        for (std::size_t i = 0; i < std::size(terminating); ++i) {
            install(terminating[i], on_terminating_signal, old_terminating_[i]);
        }
        install(SIGTSTP, on_stop, old_stop_);
        install(SIGCONT, on_continue, old_continue_);
        engaged_ = tcsetattr(fd_, TCSANOW, &raw_) == 0;
    }

    ~raw_mode() {
        if (active_.load() != this) return;
        tcsetattr(fd_, TCSANOW, &saved_);
        for (std::size_t i = 0; i < std::size(terminating); ++i) {
            sigaction(terminating[i], &old_terminating_[i], nullptr);
        }
        sigaction(SIGTSTP, &old_stop_, nullptr);
        sigaction(SIGCONT, &old_continue_, nullptr);
        active_.store(nullptr);
    }

    raw_mode(const raw_mode&) = delete;
    raw_mode& operator=(const raw_mode&) = delete;

    bool engaged() const { return engaged_; }

private:
    static constexpr std::array terminating{SIGTERM, SIGHUP, SIGINT, SIGQUIT};

    // Records the signal's disposition in `old`, then hands the signal to
    // `handler` unless it was ignored.
    static void install(int signal, void (*handler)(int), struct sigaction& old) {
        sigaction(signal, nullptr, &old);
        if (old.sa_handler != SIG_IGN) set_handler(signal, handler);
    }

    static void set_handler(int signal, void (*handler)(int)) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }

    // Handlers: only async-signal-safe calls.
    static void on_terminating_signal(int signal) {
        if (const raw_mode* mode = active_.load()) tcsetattr(mode->fd_, TCSANOW, &mode->saved_);
        // Blocked while this handler runs, the signal is delivered with its
        // default action as soon as the handler returns.
        (void)std::signal(signal, SIG_DFL);  // a handler has no way to report a failure
        (void)std::raise(signal);
    }

    static void on_stop(int) {
        const int saved_errno = errno;
        if (const raw_mode* mode = active_.load()) tcsetattr(mode->fd_, TCSANOW, &mode->saved_);
        (void)std::signal(SIGTSTP, SIG_DFL);
        (void)std::raise(SIGTSTP);  // stops the process once the handler returns
        errno = saved_errno;
    }

    static void on_continue(int) {
        const int saved_errno = errno;
        if (const raw_mode* mode = active_.load()) {
            // on_stop left SIGTSTP at its default; old_stop_ keeps what the
            // guard found, for the guard's end.
            if (mode->old_stop_.sa_handler != SIG_IGN) set_handler(SIGTSTP, on_stop);
            tcsetattr(mode->fd_, TCSANOW, &mode->raw_);
        }
        errno = saved_errno;
    }

    // The guard in force, for the signal handlers, which can reach it no other
    // way.  NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static inline std::atomic<const raw_mode*> active_{nullptr};
    static_assert(std::atomic<const raw_mode*>::is_always_lock_free);

    int fd_;
    termios saved_{};
    termios raw_{};
    bool engaged_ = false;
    std::array<struct sigaction, terminating.size()> old_terminating_{};
    struct sigaction old_stop_ {};
    struct sigaction old_continue_ {};
};

// Returns the next byte of fd, waiting at most timeout_ms (forever when
// negative); -1 when none came in time or the input ended.
int read_byte(int fd, int timeout_ms) {
    if (timeout_ms >= 0) {
        pollfd ready{fd, POLLIN, 0};
        int n;
        while ((n = poll(&ready, 1, timeout_ms)) < 0 && errno == EINTR) {
        }
        if (n <= 0) return -1;
    }
    char byte;
    if (read_some(fd, &byte, 1) != 1) return -1;
    return static_cast<unsigned char>(byte);
}

// The rest of a UTF-8 character whose first byte is `lead`: returns its code
// point, or -1 when the bytes that follow do not complete one (those read are
// consumed all the same).
int read_utf8_rest(int fd, int lead) {
    int more;
    int code;
    if (lead >= 0xc2 && lead <= 0xdf) {
        more = 1;
        code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        more = 2;
        code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        more = 3;
        code = lead & 0x07;
    } else {
        return -1;
    }
    for (; more > 0; --more) {
        const int next = read_byte(fd, sequence_timeout_ms);
        if (next < 0 || (next & 0xc0) != 0x80) return -1;
        code = (code << 6) | (next & 0x3f);
    }
    return code;
}

// The rest of a sequence that began with Escape and `introducer`.
void skip_sequence(int fd, int introducer) {
    if (introducer == '[') {
        // Parameters and intermediates (0x20 to 0x3f) up to a final byte.
        for (int i = 0; i < 64; ++i) {
            const int next = read_byte(fd, sequence_timeout_ms);
            if (next < 0 || (next >= 0x40 && next <= 0x7e)) return;
        }
    } else if (introducer == 'O') {
        read_byte(fd, sequence_timeout_ms);
    } else if (introducer >= 0x80) {
        read_utf8_rest(fd, introducer);  // Alt with a character of several bytes
    }
}

// One key from a terminal in single-key mode.
int read_key(int fd) {
    const int first = read_byte(fd, -1);
    if (first < 0) return 0;
    if (first == 27) {
        const int introducer = read_byte(fd, sequence_timeout_ms);
        if (introducer < 0) return 27;
        skip_sequence(fd, introducer);
        return 0;
    }
    if (first < 0x80) return first;
    const int code = read_utf8_rest(fd, first);
    if (code < 0) return first;  // not UTF-8: a byte of a single-byte charset
    return code <= 0xff ? code : 0;
}

}  // namespace

std::size_t standard_input::read(char* buffer, std::size_t capacity) {
    return read_some(0, buffer, capacity);
}

void standard_output::write(std::string_view text) { write_fully(1, text); }

bool standard_output::is_terminal() { return isatty(1) == 1; }

void clrscr() {
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::strcmp(term, "dumb") == 0) return;
    // open(2) is variadic only for the mode of a file it creates, and this
    // call creates none.  NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
    const int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return;
    write_fully(tty, "\x1b[H\x1b[2J");
    close(tty);
}

void skip_rest_of_typed_line() {
    constexpr int input = 0;
    if (isatty(input) != 1) return;
    // In line input a read returns at most the rest of one line.
    char rest[256];
    for (;;) {
        pollfd ready{input, POLLIN, 0};
        if (poll(&ready, 1, 0) != 1) return;
        const std::size_t n = read_some(input, rest, sizeof rest);
        if (n == 0 || rest[n - 1] == '\n') return;
    }
}

int getch() {
    constexpr int input = 0;
    if (isatty(input) == 1) {
        const raw_mode mode(input);
        if (mode.engaged()) return read_key(input);
    }
    const int byte = read_byte(input, -1);
    return byte < 0 ? 0 : byte;
}

}  // namespace distancia
